// A global desktop whose lower left corner is not (0, 0): the bounds, full-screen windows, the
// window phase's projection and the mouse all use the same coordinates.
#include "XPLM.h"
#include "fixtures/SimhostFixture.h"
#include "fixtures/WindowRecord.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

constexpr int kLeft = -1600, kBottom = -400;
// 400 x 300 pixels at two pixels per boxel.
constexpr int kRight = kLeft + 200, kTop = kBottom + 150;

class DesktopOrigin : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("desktop-origin", [](simhost::HostOptions& options) {
            options.width = 400;
            options.height = 300;
            options.uiScale = 2.0f;
            options.desktopLeft = kLeft;
            options.desktopBottom = kBottom;
        });
    }
};

int takeClick(XPLMWindowID, int, int, XPLMMouseStatus, void* refcon) {
    ++*static_cast<int*>(refcon);
    return 1;
}

TEST_F(DesktopOrigin, BoundsFullScreenWindowsAndClicksShareTheDesktopsCoordinates) {
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetScreenBoundsGlobal(&left, &top, &right, &bottom);
    EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{kLeft, kTop, kRight, kBottom}));

    int clicks = 0;
    XPLMCreateWindow_t params = korvid::test::windowRecord(0, 10, 10, 0);
    params.handleMouseClickFunc = takeClick;
    params.refcon = &clicks;
    XPLMWindowID window = asPlugin([&] { return XPLMCreateWindowEx(&params); });
    ASSERT_NE(window, nullptr);
    XPLMSetWindowPositioningMode(window, xplm_WindowFullScreenOnMonitor, -1);
    XPLMGetWindowGeometry(window, &left, &top, &right, &bottom);
    EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{kLeft, kTop, kRight, kBottom}));

    // Inside the desktop only: (0, 0) lies beyond its top right corner.
    host().click(kLeft + 1, kBottom + 1);
    host().click(kRight - 1, kTop - 1);
    EXPECT_EQ(clicks, 4);
    host().click(0, 0);
    EXPECT_EQ(clicks, 4);
    XPLMDestroyWindow(window);
}

// The window phase maps the desktop's corners to the screen's, so a window drawn at its boxels
// lands on the pixels a screenshot shows there.
TEST_F(DesktopOrigin, TheWindowProjectionMapsTheDesktopOntoTheWholeScreen) {
    host().runFrame();
    std::array<float, 16> projection{}, modelview{};
    ASSERT_EQ(XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/projection_matrix"), projection.data(), 0, 16), 16);
    ASSERT_EQ(XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/modelview_matrix"), modelview.data(), 0, 16), 16);
    // Column-major, z 0 and w 1 in, w 1 out: both are affine in x and y.
    const auto apply = [](const std::array<float, 16>& m, std::array<float, 2> v) {
        return std::array{m[0] * v[0] + m[4] * v[1] + m[12], m[1] * v[0] + m[5] * v[1] + m[13]};
    };
    const auto ndc = [&](float x, float y) { return apply(projection, apply(modelview, {x, y})); };
    for (const auto& [corner, expected] : {std::pair{ndc(kLeft, kBottom), -1.0f}, {ndc(kRight, kTop), 1.0f}}) {
        EXPECT_NEAR(corner[0], expected, 1e-5);
        EXPECT_NEAR(corner[1], expected, 1e-5);
    }
}

} // namespace
