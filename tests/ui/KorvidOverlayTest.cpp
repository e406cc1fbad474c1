/*
 * Calls the overlay window's own XPLM callbacks by hand and checks the answer given to the
 * simulator, what arrives at a widget in the overlay's tree and who holds the keyboard. The
 * fixture finds the window in the simulator's list and adds a recording Probe under the UI root;
 * helpers such as left() and key() then run the handlers as the plug-in. Coordinates go in as
 * boxels and are recorded as pixels, so the same expectations serve at another scale. A test whose
 * input should reach the probe must call show(true) first.
 */
#include "ui/KorvidOverlay.h"
#include "LiveControllerFixture.h"
#include "fixtures/WindowRecord.h"
#include "kwui/Container.h"
#include "kwui/Rect.h"
#include "kwui/Widget.h"
#include "ui/UI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#ifndef KORVID_TEST_UI_SCALE
#define KORVID_TEST_UI_SCALE 1
#endif

namespace korvid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Must divide the pixel places used below without remainder, or they would not come back exact: at
// 2, pixel 650 is sent as boxel 325 and arrives as 650 again.
constexpr int kScale = KORVID_TEST_UI_SCALE; // pixels per boxel

// A widget of the overlay's tree over a fixed patch of pixels that records what reaches it and
// answers as the test says.
class Probe : public kwui::Widget {
public:
    // Stays at (-1, -1) until an event arrives; the tests send no negative coordinates, so this
    // value proves that nothing reached the probe.
    glm::vec2 lastMove{-1.0f};
    glm::vec2 lastPress{-1.0f};
    std::string keys;
    kwui::HandleResult onDown = kwui::HandleResult::Capture;
    kwui::HandleResult onUp = kwui::HandleResult::Release;
    // As a focused text field.
    bool wantsKeys = false;
    // Makes the move and left-button handlers throw after they have recorded the place; right
    // clicks and keys are unaffected.
    bool raise = false;

    static constexpr glm::vec4 kPatch{600.0f, 300.0f, 100.0f, 100.0f}; // pixels x, y, width, height

    bool isPointInside(const glm::vec2& point) override { return kwui::PointInsideRect(point, kPatch); }
    kwui::HandleResult mousePositionChanged(float x, float y) override {
        lastMove = {x, y};
        if (raise) {
            throw std::runtime_error("probe move");
        }
        return kwui::HandleResult::Ignored;
    }
    kwui::HandleResult leftMouseButtonChanged(float x, float y, kwui::MouseBtnState state) override {
        lastPress = {x, y};
        if (raise) {
            throw std::runtime_error("probe press");
        }
        return state == kwui::MouseBtnState::Down ? onDown : onUp;
    }
    kwui::HandleResult rightMouseButtonChanged(float x, float y, kwui::MouseBtnState) override {
        lastPress = {x, y};
        return kwui::HandleResult::Handled;
    }
    // Appends even NUL, so that a delivered '\0' can be told from no key at all.
    kwui::HandleResult keyboardEvent(char key, int) override {
        keys.push_back(key);
        return kwui::HandleResult::Handled;
    }
    bool wantsKeyboard() const override { return wantsKeys; }
    void loseKeyboardFocus() override { wantsKeys = false; }
};

// The controller's overlay window, made on its first effect frame, with a probe in the overlay's
// tree.
class KorvidOverlayTest : public LiveControllerTest {
protected:
    static void SetUpTestSuite() {
        startLiveHost("ui-korvid-overlay-" + std::to_string(kScale), static_cast<float>(kScale));
    }

    // The base must build the controller first, since the overlay window appears only once frames
    // have run. A failed assertion here makes GoogleTest skip the test body, so no test runs with
    // a null overlay.
    void SetUp() override {
        LiveControllerTest::SetUp();
        host().runFrames(2);
        overlay = findOverlayWindow();
        ASSERT_NE(overlay, nullptr);
        probe = std::make_shared<Probe>();
        controller->getUI()->root->addChild(probe);
    }

    // The layer alone could match another plug-in's window, so the owner must match too. Takes the
    // first match in drawing order, or null if there is none.
    simhost::WindowManager::Window* findOverlayWindow() {
        for (const auto& window : host().windows.drawingOrder()) {
            if (window->owner == pluginId && window->params.layer == xplm_WindowLayerFlightOverlay) {
                return window.get();
            }
        }
        return nullptr;
    }

    void show(bool shown) {
        asPlugin([&] { controller->setXpUiOverlayActive(shown); });
    }

    // Calls the handler directly, past the simulator's own choice of window, so a test can send a
    // drag or a release with no press before it. The result is 1 when the overlay takes the event
    // and 0 when it goes on to the simulator.
    int left(int x, int y, XPLMMouseStatus status) {
        return asPlugin(
            [&] { return overlay->params.handleMouseClickFunc(overlay, x, y, status, overlay->params.refcon); });
    }
    int right(int x, int y, XPLMMouseStatus status) {
        return asPlugin(
            [&] { return overlay->params.handleRightClickFunc(overlay, x, y, status, overlay->params.refcon); });
    }
    int cursor(int x, int y) {
        return asPlugin([&] { return overlay->params.handleCursorFunc(overlay, x, y, overlay->params.refcon); });
    }
    int wheel(int x, int y) {
        return asPlugin(
            [&] { return overlay->params.handleMouseWheelFunc(overlay, x, y, 0, 1, overlay->params.refcon); });
    }
    void key(char typed) { key(typed, 0, typed); }
    void key(char typed, XPLMKeyFlags flags, char virtualKey) {
        asPlugin([&] { overlay->params.handleKeyFunc(overlay, typed, flags, virtualKey, overlay->params.refcon, 0); });
    }
    bool holdsKeyboard() const { return host().windows.focus() == overlay; }

    // A boxel on the probe's patch, and the pixel it stands for.
    static constexpr int kOnProbeX = 650 / kScale;
    static constexpr int kOnProbeY = 350 / kScale;
    static constexpr int kEmptyX = 1100 / kScale;
    static constexpr int kEmptyY = 150 / kScale;

    simhost::WindowManager::Window* overlay = nullptr;
    std::shared_ptr<Probe> probe;
};

// Bounds are in boxels with the origin at the bottom left: at a scale of 2 the 1280 x 800 frame
// gives right 640 and top 400.
TEST_F(KorvidOverlayTest, CoversTheMainMonitorInTheFlightOverlayLayerWithoutDecoration) {
    EXPECT_EQ(overlay->params.decorateAsFloatingWindow, xplm_WindowDecorationNone);
    EXPECT_EQ(overlay->positioningMode, xplm_WindowFullScreenOnMonitor);
    EXPECT_EQ(overlay->monitor, -1);
    EXPECT_TRUE(overlay->visible);
    EXPECT_EQ(overlay->params.left, 0);
    EXPECT_EQ(overlay->params.right, 1280 / kScale);
    EXPECT_EQ(overlay->params.top, 800 / kScale);
    EXPECT_EQ(overlay->params.bottom, 0);
}

// Most places here lie on the probe, so it is the hidden state and not a miss that keeps the
// events from it.
TEST_F(KorvidOverlayTest, HiddenEveryEventGoesOnToTheSimulatorAndNothingReachesTheBars) {
    show(false);
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 0);
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDrag), 0);
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 0);
    EXPECT_EQ(right(kEmptyX, kEmptyY, xplm_MouseDown), 0);
    EXPECT_EQ(cursor(kOnProbeX, kOnProbeY), xplm_CursorDefault);
    EXPECT_EQ(wheel(kOnProbeX, kOnProbeY), 0);
    key('a');
    EXPECT_EQ(probe->lastMove, glm::vec2(-1.0f));
    EXPECT_EQ(probe->lastPress, glm::vec2(-1.0f));
    EXPECT_EQ(probe->keys, "");
    // An exception in a handler would be logged under this name, so its absence shows that the
    // answers above came by the normal path.
    EXPECT_THAT(logText(), Not(HasSubstr("KorvidOverlay")));
}

TEST_F(KorvidOverlayTest, ShownEventsReachTheBarsInPixelsAtTheSimulatorsScale) {
    show(true);
    host().runFrame();
    EXPECT_EQ(cursor(kOnProbeX, kOnProbeY), xplm_CursorDefault);
    EXPECT_EQ(probe->lastMove, glm::vec2(650.0f, 350.0f));
    // Drags of either button are moves.
    EXPECT_EQ(left(kEmptyX, kEmptyY, xplm_MouseDrag), 1);
    EXPECT_EQ(probe->lastMove, glm::vec2(1100.0f, 150.0f));
    // The move back from (1100, 150) shows that the right drag itself was delivered, and the unset
    // lastPress that it was not taken for a click.
    EXPECT_EQ(right(kOnProbeX, kOnProbeY, xplm_MouseDrag), 1);
    EXPECT_EQ(probe->lastMove, glm::vec2(650.0f, 350.0f));
    EXPECT_EQ(probe->lastPress, glm::vec2(-1.0f));

    EXPECT_EQ(right(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    EXPECT_EQ(probe->lastPress, glm::vec2(650.0f, 350.0f));
    EXPECT_FALSE(holdsKeyboard());
    EXPECT_EQ(right(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);

    // Empty space, outside every bar: either click goes on to the simulator.
    EXPECT_EQ(left(kEmptyX, kEmptyY, xplm_MouseDown), 0);
    EXPECT_EQ(left(kEmptyX, kEmptyY, xplm_MouseUp), 0);
    EXPECT_EQ(right(kEmptyX, kEmptyY, xplm_MouseDown), 0);
    EXPECT_EQ(right(kEmptyX, kEmptyY, xplm_MouseUp), 0);
    // The wheel always goes to the simulator.
    EXPECT_EQ(wheel(kOnProbeX, kOnProbeY), 0);
}

TEST_F(KorvidOverlayTest, TheKeyboardIsHeldExactlyWhileAWidgetWantsItAndHidingGivesItBack) {
    show(true);
    host().runFrame();
    // A capture alone, as of a drag, leaves the keyboard with the simulator.
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    EXPECT_FALSE(holdsKeyboard());
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);

    // The wish has to be set before the press, because the press is what brings the keyboard. The
    // release that ends the click must not undo that while the wish lasts.
    probe->wantsKeys = true;
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    EXPECT_EQ(probe->lastPress, glm::vec2(650.0f, 350.0f));
    EXPECT_TRUE(holdsKeyboard());
    key('k');
    EXPECT_EQ(probe->keys, "k");
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);
    EXPECT_TRUE(holdsKeyboard());
    // Done typing: the next key gives the keyboard back.
    probe->wantsKeys = false;
    key('l');
    EXPECT_FALSE(holdsKeyboard());

    // Hiding from the menu while the overlay holds the keyboard ends the typing.
    probe->wantsKeys = true;
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    EXPECT_TRUE(holdsKeyboard());
    show(false);
    EXPECT_FALSE(holdsKeyboard());
    // Cleared through the probe's loseKeyboardFocus(), which shows that the overlay told the
    // widget its typing is over.
    EXPECT_FALSE(probe->wantsKeys);

    // A key reaching the hidden overlay that still holds the keyboard gives it back.
    asPlugin([&] { XPLMTakeKeyboardFocus(overlay); });
    key('x');
    EXPECT_FALSE(holdsKeyboard());
    // Neither 'l' nor 'x' was delivered; both only gave the keyboard back.
    EXPECT_EQ(probe->keys, "k");
}

// The probe does not want keys here, so a release that dropped the focus without checking its
// holder would take it from the other window.
TEST_F(KorvidOverlayTest, AReleaseGivesBackOnlyTheOverlaysOwnKeyboard) {
    show(true);
    host().runFrame();
    probe->onUp = kwui::HandleResult::Release;
    // Another window holds the keyboard; a release in the overlay leaves it there.
    XPLMCreateWindow_t params = korvid::test::windowRecord(10, 60, 60, 10);
    XPLMWindowID other = asPlugin([&] { return XPLMCreateWindowEx(&params); });
    asPlugin([&] { XPLMTakeKeyboardFocus(other); });
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);
    EXPECT_EQ(host().windows.focus(), other);
    asPlugin([&] {
        XPLMTakeKeyboardFocus(nullptr);
        XPLMDestroyWindow(other);
    });
}

TEST_F(KorvidOverlayTest, AnExceptionIsLoggedAnsweredSafelyAndGivesTheKeyboardBack) {
    show(true);
    host().runFrame();
    probe->wantsKeys = true;
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    ASSERT_TRUE(holdsKeyboard());
    probe->raise = true;
    // Throws although it is a release, since the probe handles both states in one method; hence
    // "probe press" in the log. The event still counts as taken, so the simulator does not get the
    // end of a click whose start it never saw.
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);
    EXPECT_FALSE(holdsKeyboard());
    EXPECT_EQ(cursor(kOnProbeX, kOnProbeY), xplm_CursorDefault);
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("[KorvidOverlay:error] Exception in overlay click: probe press"));
    EXPECT_THAT(log, HasSubstr("[KorvidOverlay:error] Exception in overlay cursor: probe move"));
}

// One key event as the simulator sends it, with the character the probe must receive in `reaches`.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct SimulatorKey {
    const char* name;
    char key;
    XPLMKeyFlags flags;
    char virtualKey;
    char reaches;
};
// GoogleTest finds this through the argument's namespace; without it a failure would print the
// struct as raw bytes.
void PrintTo(const SimulatorKey& event, std::ostream* out) {
    *out << event.name;
}

class KorvidOverlayKeys : public KorvidOverlayTest, public ::testing::WithParamInterface<SimulatorKey> {};

// The simulator may send a control combination as NUL with only its virtual key: Ctrl+V then
// reaches the bars as the character it produces, the paste key, in either form.
TEST_P(KorvidOverlayKeys, ReachTheBarsAsTheCharacterTheyStandFor) {
    const SimulatorKey& event = GetParam();
    show(true);
    host().runFrame();
    probe->wantsKeys = true;
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseDown), 1);
    ASSERT_TRUE(holdsKeyboard());
    key(event.key, event.flags, event.virtualKey);
    // Built by length, because a NUL given as a plain C string would compare as empty.
    EXPECT_EQ(probe->keys, std::string(1, event.reaches));
    EXPECT_EQ(left(kOnProbeX, kOnProbeY, xplm_MouseUp), 1);
    probe->wantsKeys = false;
    key('x');
    EXPECT_FALSE(holdsKeyboard());
}

constexpr XPLMKeyFlags kDown = xplm_DownFlag;
constexpr XPLMKeyFlags kControl = xplm_ControlFlag;
constexpr char kVirtualV = 0x56;
// Ctrl+V in ASCII: 0x56 - 0x40 = 0x16, which is 22.
constexpr char kPaste = 22;

// The first three cases give 22 whether the character came along or only the virtual key, pressed
// or released. The next two bound the rule: NUL without control stays NUL, and so does control
// with another key, here C. Plain 'v' shows that the virtual key alone does not turn a letter into
// a paste.
INSTANTIATE_TEST_SUITE_P(
    Events, KorvidOverlayKeys,
    ::testing::Values(SimulatorKey{"CtrlVAsItsCharacter", kPaste, kDown | kControl, kVirtualV, kPaste},
                      SimulatorKey{"CtrlVAsNul", '\0', kDown | kControl, kVirtualV, kPaste},
                      SimulatorKey{"CtrlVReleasedAsNul", '\0', xplm_UpFlag | kControl, kVirtualV, kPaste},
                      SimulatorKey{"NulVWithoutControl", '\0', kDown, kVirtualV, '\0'},
                      SimulatorKey{"CtrlCAsNul", '\0', kDown | kControl, 0x43, '\0'},
                      SimulatorKey{"PlainV", 'v', kDown, kVirtualV, 'v'}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvid::test
