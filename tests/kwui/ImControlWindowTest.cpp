/*
 * Checks the window that shows an effect's debug controls: where it opens, that its slider changes
 * the effect, and that it does not keep the effect alive. During a frame the window calls
 * buildDebugUI, where SliderEffect notes the place ImGui gave the slider. The test turns that
 * place into boxels and sends mouse events there through the simulator, and the frames that follow
 * carry them into the value.
 */
#include "kwui/ImControlWindow.h"
#include "ImWindowFixture.h"
#include "gfx/fx/Effect.h"
#include "kwui/ImControl.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <memory>

namespace korvid::test {
namespace {

// An effect whose debug UI is one slider over a value of its own.
class SliderEffect : public gfx::fx::Effect {
public:
    SliderEffect() : Effect("Slider Effect", gfx::fx::colorEffectOutputParams) {
        uiData.min = 0.0f;
        uiData.max = 1.0f;
        uiData.controlKind = gfx::shader::UiWidget::sliderFloat;
    }
    ~SliderEffect() = default;

    void buildDebugUI() override {
        ++builds;
        kwui::ImControl::buildUniformControl("Strength", value, uiData, nullptr);
        sliderMin = ImGui::GetItemRectMin();
        // ImGui counts a slider's label as part of the item rectangle, so the rectangle can end
        // too far right. The left edge plus the item width ends at the slider itself.
        sliderRight = sliderMin.x + ImGui::CalcItemWidth();
        sliderMax = ImGui::GetItemRectMax();
    }

    UniformValue value = 0.5f;
    gfx::shader::UiData uiData;
    int builds = 0;
    ImVec2 sliderMin, sliderMax;
    float sliderRight = 0;
};

class ImControlWindowTest : public ImWindowTest {
protected:
    void SetUp() override {
        ImWindowTest::SetUp();
        window.reset();
        effect = std::make_shared<SliderEffect>();
        controlWindow = asPlugin([&] { return std::make_unique<kwui::ImControlWindow>("Slider Effect", effect); });
    }
    void TearDown() override {
        // Goes before the base TearDown, which shuts the logger down.
        controlWindow.reset();
        ImWindowTest::TearDown();
    }

    std::shared_ptr<SliderEffect> effect;
    std::unique_ptr<kwui::ImControlWindow> controlWindow;
};

TEST_F(ImControlWindowTest, IsPlacedOneWindowWidthInAndTitledWithTheEffect) {
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(controlWindow->getXWindow(), &left, &top, &right, &bottom);
    // One window width of 450 in from the default left of 100 gives 550, and a height of 500 below
    // 600 gives 100.
    EXPECT_EQ(left, 550);
    EXPECT_EQ(top, 600);
    EXPECT_EQ(right, 1000);
    EXPECT_EQ(bottom, 100);
    EXPECT_TRUE(controlWindow->isVisible());
    auto described = host().windows.describe().back();
    EXPECT_EQ(described["title"], "Slider Effect");
    EXPECT_EQ(described["decoration"], xplm_WindowDecorationRoundRectangle);
    EXPECT_EQ(described["layer"], xplm_WindowLayerFloatingWindows);
}

TEST_F(ImControlWindowTest, ShowsTheEffectsControlsAndTheyEditTheEffect) {
    host().runFrame();
    EXPECT_EQ(effect->builds, 1);
    // ImGui's top-left is the window's top-left boxel (550, 600).
    const int y = 600 - static_cast<int>((effect->sliderMin.y + effect->sliderMax.y) / 2);
    const int x = 550 + static_cast<int>(effect->sliderMin.x + effect->sliderRight) / 2;
    host().mouse(xplm_MouseDown, x, y);
    host().runFrame();
    // 1100 lies past the window's right edge at 1000, so the drag overshoots the slider and the
    // value stops at its maximum.
    host().mouse(xplm_MouseDrag, 1100, y);
    host().runFrame();
    host().mouse(xplm_MouseUp, 1100, y);
    host().runFrame();
    EXPECT_EQ(effect->value, UniformValue(1.0f));
    host().screenshot(logs / "control-window.png");
    auto pixels = host().readPixels();
    EXPECT_EQ(pixelAt(pixels, 800, 300), (std::array<int, 3>{232, 232, 232}));
    EXPECT_GT(darkPixelsIn(pixels, 550, 560, 1000, 600), 50); // the slider's text
}

TEST_F(ImControlWindowTest, HoldsTheEffectWeaklySoDroppingItReleasesTheEffect) {
    std::weak_ptr<SliderEffect> watched = effect;
    // The fixture's pointer is the only strong one although the window is open, so the reset below
    // destroys the effect.
    EXPECT_EQ(effect.use_count(), 1);
    effect.reset();
    EXPECT_TRUE(watched.expired());
    host().runFrames(2); // the window goes on drawing, empty
    EXPECT_EQ(pixelAt(host().readPixels(), 800, 300), (std::array<int, 3>{232, 232, 232}));
}

} // namespace
} // namespace korvid::test
