/*
 * Runs kwui::FloatingWindow inside a simulated host and checks what the host and the callbacks
 * see. The suite starts a 1920 by 1080 host; the window tests then create a window through
 * asPlugin, drive it with frames, clicks and keys, and compare geometry, recorded events or
 * converted coordinates. The matrix test at the end needs no host.
 */
#include "fixtures/SimhostFixture.h"
#include "kwui/FloatingWindow.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

namespace {

using simhost::Host;

class RecordingWindow : public kwui::FloatingWindow {
public:
    RecordingWindow() : FloatingWindow(450, 500, xplm_WindowDecorationRoundRectangle) {}
    // Refreshing the matrices here is what gives boxelsToNative something to convert with after a
    // frame.
    void onDraw() override {
        ++draws;
        updateMatrices();
    }
    int draws = 0;
};

class FloatingWindowTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("floating-window", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
        });
    }
};

TEST_F(FloatingWindowTest, OpensOneHundredBoxelsInFromTheTopLeftOnTheFloatingLayer) {
    auto window = asPlugin([] { return std::make_unique<RecordingWindow>(); });
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(window->getXWindow(), &left, &top, &right, &bottom);
    // The y axis points up: top is 1080 - 100 = 980 and bottom 980 - 500 = 480, while right is 100
    // + 450 = 550.
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 980);
    EXPECT_EQ(right, 550);
    EXPECT_EQ(bottom, 480);
    EXPECT_TRUE(window->isVisible());
    auto described = Host::instance().windows.describe().back();
    EXPECT_EQ(described["layer"], xplm_WindowLayerFloatingWindows);
    EXPECT_EQ(described["decoration"], xplm_WindowDecorationRoundRectangle);

    // Destroying the object must also take its window out of the host.
    window.reset();
    EXPECT_TRUE(Host::instance().windows.describe().empty());
}

TEST_F(FloatingWindowTest, CallbacksReachTheObjectAndUnhandledInputIsConsumed) {
    auto window = asPlugin([] { return std::make_unique<RecordingWindow>(); });
    std::vector<std::string> events;
    window->setClickCallback([&](kwui::FloatingWindow&, int x, int y, int status) {
        events.push_back("click " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(status));
    });
    window->setKeyCallback([&](kwui::FloatingWindow&, char key, char, int flags) {
        events.push_back(std::string("key ") + key + " " + std::to_string(flags));
    });
    Host::instance().runFrame();
    EXPECT_EQ(window->draws, 1);

    // The point lies inside the window, which spans 100 to 550 across and 480 to 980 up. One click
    // arrives as two events, status 1 for the press and 3 for the release.
    Host::instance().click(200, 700);
    window->requestInputFocus(true);
    EXPECT_TRUE(window->hasInputFocus());
    Host::instance().key('k', xplm_DownFlag, 'K');
    // The last argument says that focus is being lost. Such a call carries no real key press, so
    // 'x' must not appear among the events below.
    window->onKey('x', xplm_DownFlag, 'X', true);
    window->requestInputFocus(false);
    EXPECT_FALSE(window->hasInputFocus());
    EXPECT_EQ(events, (std::vector<std::string>{"click 200,700 1", "click 200,700 3", "key k 8"}));

    // Returning 1 consumes the input, so it does not pass through to what lies behind the window.
    EXPECT_EQ(window->onRightClick(1, 1, xplm_MouseDown), 1);
    EXPECT_EQ(window->onMouseWheel(1, 1, 0, 1), 1);
    EXPECT_EQ(window->getCursor(1, 1), xplm_CursorDefault);
}

TEST_F(FloatingWindowTest, ConvertsBoxelsToPixelsWithTheWindowPhaseMatrices) {
    auto window = asPlugin([] { return std::make_unique<RecordingWindow>(); });
    int x = -1, y = -1;
    window->boxelsToNative(10, 10, x, y);  // no matrices yet: no division by zero
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    Host::instance().runFrame();
    // One boxel is one pixel on this host, so the middle of the display maps to itself.
    window->boxelsToNative(960, 540, x, y);
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 540);
}

TEST(MultMatrixVec4f, MultipliesAColumnMajorMatrix) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The translation sits in elements 12 to 14, the fourth column: 1 + 5, 2 + 6 and 3 + 7 give 6,
    // 8, 10. Read by rows, the matrix would leave x, y and z alone and give w = 39.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float v[4] = {1, 2, 3, 1};
    float out[4];
    kwui::multMatrixVec4f(out, identity, v);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 3, 1}));
    kwui::multMatrixVec4f(out, translate, v);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{6, 8, 10, 1}));
}

} // namespace
