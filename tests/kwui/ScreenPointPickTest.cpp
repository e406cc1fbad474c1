/*
 * Checks a one-shot pick of a screen point against a simulated host. The fixture starts the host
 * with a given scale and desktop origin, runs a frame and opens the pick, whose callback stores
 * the reported pixel. The tests then send input in global boxels and compare what was picked, what
 * went on to the simulator and whether the window is still open. Expected pixels are counted from
 * the desktop's lower left corner and multiplied by the scale.
 */
#include "fixtures/SimhostFixture.h"
#include "kwui/ScreenPointPick.h"
#include "kwui/WindowCoordinates.h"

#include <gtest/gtest.h>
#include <glm/vec2.hpp>

#include <memory>
#include <optional>
#include <string>

namespace korvid::test {
namespace {

struct Desktop {
    const char* name;
    float scale;      // pixels per boxel
    int left, bottom; // the global desktop's lower left corner
};

// The pick at one boxel-to-pixel scale on a desktop with its origin somewhere; the window phase's
// matrices carry both.
class ScreenPointPickTest : public SimhostFixture, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override {
        startHost("screen-point-pick", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
            options.uiScale = GetParam().scale;
            options.desktopLeft = GetParam().left;
            options.desktopBottom = GetParam().bottom;
        });
        host().runFrame();
        pick = asPlugin([this] {
            return std::make_unique<kwui::ScreenPointPick>([this](int x, int y) { picked = glm::ivec2(x, y); });
        });
    }

    // The pick's window is the only one these tests open, so 1 means open and 0 closed.
    std::size_t openWindows() const { return host().windows.describe().size(); }
    // A boxel this far from the desktop's lower left corner.
    static int atX(int x) { return GetParam().left + x; }
    static int atY(int y) { return GetParam().bottom + y; }

    std::unique_ptr<kwui::ScreenPointPick> pick;
    // Empty until the callback runs, which lets a test tell no report from a report of 0, 0.
    std::optional<glm::ivec2> picked;
};

TEST_P(ScreenPointPickTest, SwallowsPressAndDragThenReportsTheReleaseInPixelsAndCloses) {
    ASSERT_NE(pick->getXWindow(), nullptr);
    ASSERT_EQ(openWindows(), 1u);
    host().mouse(xplm_MouseDown, atX(100), atY(100));
    host().mouse(xplm_MouseDrag, atX(200), atY(150));
    // Neither press nor drag may report; what counts is where the button comes up.
    EXPECT_FALSE(picked);
    host().mouse(xplm_MouseUp, atX(300), atY(250));
    ASSERT_TRUE(picked);
    const float scale = GetParam().scale;
    // At scale 2, boxel 300, 250 becomes pixel 600, 500. The origin cancels out: with a left edge
    // of -2560 the release is at global -2260, still 300 from the corner.
    EXPECT_EQ(*picked, glm::ivec2(static_cast<int>(300 * scale), static_cast<int>(250 * scale)));
    // The release closes the window although the pick object itself still exists.
    EXPECT_EQ(pick->getXWindow(), nullptr);
    EXPECT_EQ(openWindows(), 0u);
}

TEST_P(ScreenPointPickTest, EveryBoxelLandsOnItsOwnPixel) {
    const float scale = GetParam().scale;
    const int width = static_cast<int>(1920 / scale);
    const int height = static_cast<int>(1080 / scale);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        // Takes all rows but only each seventh column. Mistakes are counted, so a failure prints
        // one number and not a line for each boxel.
        for (int x = 0; x < width; x += 7) {
            const glm::ivec2 pixel = korvid::getScalingAdjustedWindowCoord(pick->getXWindow(), atX(x), atY(y));
            wrong += pixel != glm::ivec2(static_cast<int>(x * scale), static_cast<int>(y * scale)) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(ScreenPointPickTest, CoversTheWholeDesktopAboveOtherWindows) {
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetScreenBoundsGlobal(&left, &top, &right, &bottom);
    auto described = host().windows.describe().back();
    EXPECT_EQ(described["geometry"], nlohmann::json::array({left, top, right, bottom}));
    EXPECT_EQ(described["layer"], xplm_WindowLayerModal);
    EXPECT_EQ(described["decoration"], xplm_WindowDecorationNone);
    // top is the edge above the highest row, so the last boxel that can be clicked is top - 1.
    host().mouse(xplm_MouseDown, left, top - 1);
    host().mouse(xplm_MouseUp, left, top - 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->x, 0);
}

// Only the left button's release picks: keys are dropped, the cursor stays the simulator's, and
// the wheel and right clicks go on to the simulator.
TEST_P(ScreenPointPickTest, AnswersKeysCursorWheelAndRightClicksWithTheDefaults) {
    const std::size_t unclaimed = host().report()["unclaimedKeys"].size();
    // With the focus on the pick's window the keys are offered to it; an unchanged count of
    // unclaimed keys shows that it kept them from the simulator.
    asPlugin([&] { XPLMTakeKeyboardFocus(pick->getXWindow()); });
    host().key('a', xplm_DownFlag, 'A');
    host().key('a', xplm_UpFlag, 'A');
    EXPECT_EQ(host().report()["unclaimedKeys"].size(), unclaimed);
    EXPECT_EQ(host().moveMouse(atX(100), atY(100)), xplm_CursorDefault);
    EXPECT_EQ(host().wheel(atX(100), atY(100), 1), nullptr);
    host().rightClick(atX(100), atY(100));
    EXPECT_EQ(host().report()["mouseEvents"].back()["takenBy"], "simulator");
    EXPECT_FALSE(picked);
    EXPECT_NE(pick->getXWindow(), nullptr);
    // Gives the keyboard back to the simulator before the pick's window goes away.
    asPlugin([] { XPLMTakeKeyboardFocus(nullptr); });
}

TEST_P(ScreenPointPickTest, DroppingAnOpenPickClosesItsWindow) {
    pick.reset();
    EXPECT_EQ(openWindows(), 0u);
    // This click lands where the window was and must no longer reach the callback.
    host().mouse(xplm_MouseDown, atX(100), atY(100));
    host().mouse(xplm_MouseUp, atX(100), atY(100));
    EXPECT_FALSE(picked);
}

// Both negative origins are the same place in pixels: -1280 * 2 = -2560 and -180 * 2 = -360.
INSTANTIATE_TEST_SUITE_P(Desktops, ScreenPointPickTest,
                         ::testing::Values(Desktop{"OnePixelPerBoxel", 1.0f, 0, 0},
                                           Desktop{"TwoPixelsPerBoxel", 2.0f, 0, 0},
                                           // A second monitor left of and below the main one.
                                           Desktop{"NegativeOrigin", 1.0f, -2560, -360},
                                           Desktop{"NegativeOriginTwoPixelsPerBoxel", 2.0f, -1280, -180}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvid::test
