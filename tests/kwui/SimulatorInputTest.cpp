#include "TestTexture.h"
#include "fixtures/RecordingDrawApi.h"
#include "fixtures/SimhostFixture.h"
#include "fixtures/WindowRecord.h"
#include "kwui/Button.h"
#include "kwui/Container.h"
#include "kwui/Slider.h"
#include "kwui/StackLayout.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

// A simulator window that hosts a widget tree the way the overlay does: it lays the tree out and
// draws it every frame, passes mouse and key events on (window coordinates are pixels at UI
// scale 1) and holds the keyboard exactly while the tree wants it.
struct TreeWindow {
    std::shared_ptr<kwui::Container> root = std::make_shared<kwui::Container>();
    korvid::test::RecordingDrawApi recorder;
    XPLMWindowID id = nullptr;
    int left = 100, top = 400, right = 500, bottom = 200;

    void create() {
        XPLMCreateWindow_t params = korvid::test::windowRecord(left, top, right, bottom);
        params.drawWindowFunc = [](XPLMWindowID, void* self) { static_cast<TreeWindow*>(self)->drawTree(); };
        params.handleMouseClickFunc = [](XPLMWindowID, int x, int y, XPLMMouseStatus status, void* self) {
            return static_cast<TreeWindow*>(self)->mouse(x, y, status);
        };
        params.handleKeyFunc = [](XPLMWindowID, char key, XPLMKeyFlags flags, char, void* self, int losing) {
            if (!losing) {
                auto& tree = *static_cast<TreeWindow*>(self);
                tree.root->keyboardEvent(key, flags);
                tree.followKeyboardWish();
            }
        };
        params.refcon = this;
        params.layer = xplm_WindowLayerFloatingWindows;
        id = XPLMCreateWindowEx(&params);
    }

    void drawTree() {
        const auto width = static_cast<float>(right - left);
        const auto height = static_cast<float>(top - bottom);
        root->layout(Constraints{width, height, width, height}, 1.0f);
        recorder.commands.clear();
        root->draw(glm::vec2(left, bottom), recorder.params);
    }

    int mouse(int x, int y, XPLMMouseStatus status) {
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        if (status == xplm_MouseDrag) {
            return root->mousePositionChanged(fx, fy) == HandleResult::Ignored ? 0 : 1;
        }
        const HandleResult result = root->leftMouseButtonChanged(fx, fy, static_cast<MouseBtnState>(status));
        followKeyboardWish();
        return result == HandleResult::Ignored ? 0 : 1;
    }

    void followKeyboardWish() { XPLMTakeKeyboardFocus(root->wantsKeyboard() ? id : nullptr); }
};

// Wants the keyboard after a click on it, as the text field does, and counts the keys that
// reach it; escape lets go.
class KeyCounter : public kwui::Button {
public:
    int keys = 0;
    bool focused = false;
    HandleResult keyboardEvent(char key, int flags) override {
        ++keys;
        focused = key != 27;
        return HandleResult::Handled;
    }
    bool wantsKeyboard() const override { return focused && !hidden; }

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        const HandleResult result = IClickable::handleLeftMouse(x, y, state);
        focused = state == MouseBtnState::Up;
        return result;
    }
};

class SimulatorInput : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("kwui-input", [](simhost::HostOptions& options) { options.uiScale = 1.0f; });
    }

    void SetUp() override {
        texture = korvid::test::squareTexture(32);
        button->setTexture(texture);
        button->onClick = [this] { ++clicks; };
        slider->sizeOverride = Constraints{200, 20, 200, 20};
        slider->minValue = 0;
        slider->maxValue = 2;
        slider->onValueChanged = [this](float value) { values.push_back(value); };
        keyTarget->setTexture(texture);
        auto column = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);
        window.root->padding = glm::vec4(10, 10, 10, 10);
        window.root->addChild(column);
        column->addChild(button);
        column->addChild(slider);
        column->addChild(keyTarget);
        asPlugin([&] { window.create(); });
        host().runFrame();
    }

    void TearDown() override {
        asPlugin([&] { XPLMDestroyWindow(window.id); });
    }

    static glm::ivec2 centreOf(const kwui::Widget& widget) {
        return glm::ivec2(widget.drawRect.x + widget.drawRect.z / 2, widget.drawRect.y + widget.drawRect.w / 2);
    }

    std::shared_ptr<gfx::Texture> texture;
    TreeWindow window;
    std::shared_ptr<kwui::Button> button = std::make_shared<kwui::Button>();
    std::shared_ptr<kwui::Slider> slider = std::make_shared<kwui::Slider>();
    std::shared_ptr<KeyCounter> keyTarget = std::make_shared<KeyCounter>();
    int clicks = 0;
    std::vector<float> values;
};

TEST_F(SimulatorInput, ClickReachesTheButtonsCallbackAndDragMovesTheSlider) {
    // The column sits on the padding and reads from the top: button, slider, key target.
    ASSERT_EQ(keyTarget->drawRect, glm::vec4(110, 210, 32, 32));
    ASSERT_EQ(button->drawRect, glm::vec4(110, 210 + 32 + 8 + 20 + 8, 32, 32));
    const glm::ivec2 buttonCentre = centreOf(*button);
    host().click(buttonCentre.x, buttonCentre.y);
    EXPECT_EQ(clicks, 1);

    // Press on the button, release beside it: no click, and the capture ends; the keyboard stays
    // with the simulator throughout.
    host().mouse(xplm_MouseDown, buttonCentre.x, buttonCentre.y);
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));
    host().mouse(xplm_MouseUp, buttonCentre.x + 100, buttonCentre.y);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));

    // Press at the middle of the track, then drag to its right end and beyond.
    const float trackLeft = slider->drawRect.x;
    const int y = centreOf(*slider).y;
    host().mouse(xplm_MouseDown, static_cast<int>(trackLeft + 100), y);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));
    host().mouse(xplm_MouseDrag, static_cast<int>(trackLeft + 62), y);
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    host().mouse(xplm_MouseDrag, static_cast<int>(trackLeft + 400), y + 100);
    host().mouse(xplm_MouseUp, static_cast<int>(trackLeft + 400), y + 100);
    EXPECT_EQ(values, (std::vector<float>{1.0f, 0.5f, 2.0f}));
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));
    EXPECT_FALSE(window.root->leftCapture.held());

    // Moves after the release no longer drag.
    host().mouse(xplm_MouseDrag, static_cast<int>(trackLeft + 62), y);
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(SimulatorInput, KeysGoToTheWidgetThatWantsThemAndHidingItGivesTheKeyboardBack) {
    const glm::ivec2 centre = centreOf(*keyTarget);
    host().click(centre.x, centre.y);
    ASSERT_TRUE(XPLMHasKeyboardFocus(window.id));
    host().key('a', xplm_DownFlag, 'A');
    host().key('b', xplm_DownFlag, 'B');
    EXPECT_EQ(keyTarget->keys, 2);

    host().key(27, xplm_DownFlag, 27);
    EXPECT_EQ(keyTarget->keys, 3);
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));

    host().click(centre.x, centre.y);
    ASSERT_TRUE(XPLMHasKeyboardFocus(window.id));
    keyTarget->setVisibility(false);
    host().runFrame();
    host().key('c', xplm_DownFlag, 'C');
    EXPECT_FALSE(XPLMHasKeyboardFocus(window.id));
    EXPECT_EQ(keyTarget->keys, 3);
    EXPECT_EQ(window.root->keyboardChild, nullptr);
}

} // namespace
