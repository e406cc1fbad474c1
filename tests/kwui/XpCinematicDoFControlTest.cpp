#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "fixtures/EffectInMenu.h"
#include "gfx/fx/CinematicDoF.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <array>
#include <memory>

namespace korvid::test {
namespace {

// The control window's top-left boxel; ImGui's origin is that corner.
constexpr int kWindowLeft = 550;
constexpr int kWindowTop = 600;

// Records where the effect's own controls begin, right below the pick button. Its passes draw
// nothing: these cases look at its window and its focus point, which each frame still takes up,
// while the blur's shaders on a 2560 x 1600 frame took llvmpipe minutes.
class WatchedDoF : public gfx::fx::CinematicDoF {
public:
    WatchedDoF() : CinematicDoF(KORVID_SOURCE_DIR "/resources") {}
    void onWindowPass(const gfx::RenderParams&, gfx::fx::Pass&) override {}
    void buildDebugUI() override {
        contentStart = ImGui::GetCursorPos();
        frameHeight = ImGui::GetFrameHeight();
        spacing = ImGui::GetStyle().ItemSpacing.y;
        CinematicDoF::buildDebugUI();
    }
    std::array<int, 2> pickButton() const {
        const float y = contentStart.y - spacing - frameHeight / 2;
        return {kWindowLeft + static_cast<int>(contentStart.x + 2 * frameHeight), kWindowTop - static_cast<int>(y)};
    }
    ImVec2 contentStart;
    float frameHeight = 0;
    float spacing = 0;
};

// The depth of field in a stand-in for the effect chain, with its "Advanced" menu item, at one
// boxel-to-pixel scale.
class XpCinematicDoFControlTest : public SimhostFixture, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        startHost("cinematic-dof-control", [](simhost::HostOptions& options) {
            // Large enough that the control window lies on the screen at either scale.
            options.width = static_cast<int>(1280 * GetParam());
            options.height = static_cast<int>(800 * GetParam());
            options.uiScale = GetParam();
        });
        logger::init(freshFolder("cinematic-dof-control-logs"));
        menu = asPlugin([] { return std::make_unique<EffectInMenu<WatchedDoF>>(std::make_shared<WatchedDoF>()); });
        host().runFrame();
    }
    void TearDown() override {
        asPlugin([this] { menu.reset(); });
        logger::teardown();
    }

    static std::size_t windowCount() { return host().windows.describe().size(); }

    void openWindowAndPressPick() {
        ASSERT_TRUE(host().chooseMenu("Korvid > Advanced > Depth of Field"));
        host().runFrame();
        const auto button = menu->effect->pickButton();
        host().mouse(xplm_MouseDown, button[0], button[1]);
        host().runFrame();
        host().mouse(xplm_MouseUp, button[0], button[1]);
        host().runFrame();
    }

    glm::vec2 focusSampleCoord() const {
        return std::get<glm::vec2>(menu->effect->getGlobalUniforms().at("uFocusSampleCoord").value);
    }

    std::unique_ptr<EffectInMenu<WatchedDoF>> menu;
};

TEST_P(XpCinematicDoFControlTest, TheMenuItemOpensTheDepthOfFieldWindow) {
    ASSERT_TRUE(host().chooseMenu("Korvid > Advanced > Depth of Field"));
    ASSERT_EQ(windowCount(), 1u);
    EXPECT_EQ(host().windows.describe()[0]["title"], "Depth of Field");
}

TEST_P(XpCinematicDoFControlTest, ThePickButtonTakesOneClickAnywhereAsTheFocusPoint) {
    openWindowAndPressPick();
    ASSERT_EQ(windowCount(), 2u);
    EXPECT_EQ(host().windows.describe()[1]["layer"], xplm_WindowLayerModal);
    const glm::vec2 before = focusSampleCoord();
    // Over the control window and the scene: pressing and dragging pick nothing yet.
    host().mouse(xplm_MouseDown, 600, 500);
    host().mouse(xplm_MouseDrag, 700, 300);
    host().runFrame();
    EXPECT_EQ(focusSampleCoord(), before);
    host().mouse(xplm_MouseUp, 240, 135);
    EXPECT_EQ(windowCount(), 1u);
    host().runFrame();
    // Boxel (240, 135) is pixel (240, 135) times the scale, in a 1280 x 800 boxel screen.
    const float scale = GetParam();
    EXPECT_FLOAT_EQ(focusSampleCoord().x, 240 * scale / (1280 * scale));
    EXPECT_FLOAT_EQ(focusSampleCoord().y, 135 * scale / (800 * scale));
}

TEST_P(XpCinematicDoFControlTest, AnOpenPickGoesWithTheControlWindow) {
    openWindowAndPressPick();
    ASSERT_EQ(windowCount(), 2u);
    asPlugin([this] { menu->effect.reset(); });
    EXPECT_EQ(windowCount(), 0u);
    host().mouse(xplm_MouseDown, 240, 135);
    host().mouse(xplm_MouseUp, 240, 135);
}

INSTANTIATE_TEST_SUITE_P(Scales, XpCinematicDoFControlTest, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "OnePixelPerBoxel" : "TwoPixelsPerBoxel"; });

} // namespace
} // namespace korvid::test
