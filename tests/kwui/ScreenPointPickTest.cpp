#include "fixtures/SimhostFixture.h"
#include "kwui/ScreenPointPick.h"
#include "kwui/WindowCoordinates.h"

#include <gtest/gtest.h>
#include <glm/vec2.hpp>

#include <memory>
#include <optional>

namespace korvid::test {
namespace {

// The pick at one boxel-to-pixel scale; the window phase's matrices carry the scale.
class ScreenPointPickTest : public SimhostFixture, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        startHost("screen-point-pick", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
            options.uiScale = GetParam();
        });
        host().runFrame();
        pick = asPlugin([this] {
            return std::make_unique<kwui::ScreenPointPick>([this](int x, int y) { picked = glm::ivec2(x, y); });
        });
    }

    std::size_t openWindows() const { return host().windows.describe().size(); }

    std::unique_ptr<kwui::ScreenPointPick> pick;
    std::optional<glm::ivec2> picked;
};

TEST_P(ScreenPointPickTest, SwallowsPressAndDragThenReportsTheReleaseInPixelsAndCloses) {
    ASSERT_NE(pick->getXWindow(), nullptr);
    ASSERT_EQ(openWindows(), 1u);
    host().mouse(xplm_MouseDown, 100, 100);
    host().mouse(xplm_MouseDrag, 200, 150);
    EXPECT_FALSE(picked);
    host().mouse(xplm_MouseUp, 300, 250);
    ASSERT_TRUE(picked);
    const float scale = GetParam();
    EXPECT_EQ(*picked, glm::ivec2(static_cast<int>(300 * scale), static_cast<int>(250 * scale)));
    EXPECT_EQ(pick->getXWindow(), nullptr);
    EXPECT_EQ(openWindows(), 0u);
}

TEST_P(ScreenPointPickTest, EveryBoxelLandsOnItsOwnPixel) {
    const float scale = GetParam();
    const int width = static_cast<int>(1920 / scale);
    const int height = static_cast<int>(1080 / scale);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 7) {
            const glm::ivec2 pixel = korvid::getScalingAdjustedWindowCoord(pick->getXWindow(), x, y);
            wrong += pixel != glm::ivec2(static_cast<int>(x * scale), static_cast<int>(y * scale)) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(ScreenPointPickTest, CoversTheWholeDesktopAboveOtherWindows) {
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetScreenBoundsGlobal(&left, &top, &right, &bottom);
    auto described = host().windows.describe().back();
    EXPECT_EQ(described["layer"], xplm_WindowLayerModal);
    EXPECT_EQ(described["decoration"], xplm_WindowDecorationNone);
    host().mouse(xplm_MouseDown, left, top - 1);
    host().mouse(xplm_MouseUp, left, top - 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->x, 0);
}

TEST_P(ScreenPointPickTest, DroppingAnOpenPickClosesItsWindow) {
    pick.reset();
    EXPECT_EQ(openWindows(), 0u);
    host().mouse(xplm_MouseDown, 100, 100);
    host().mouse(xplm_MouseUp, 100, 100);
    EXPECT_FALSE(picked);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenPointPickTest, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "OnePixelPerBoxel" : "TwoPixelsPerBoxel"; });

} // namespace
} // namespace korvid::test
