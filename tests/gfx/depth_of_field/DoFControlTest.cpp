#include "kwui/ImWindowFixture.h"

#include "fixtures/WindowPhaseStandIn.h"
#include "gfx/fx/DepthOfField.h"
#include "kwui/ImControlWindow.h"
#include "kwui/XpDoFControl.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvid::test {
namespace {

using gfx::fx::DepthOfField;

// What a probed window tells after each build: the item under the pointer and the ID seeds of
// the window's root and of the depth of field's controls, whose scope is the effect's name.
class ControlProbe {
public:
    ImGuiID hoveredId = 0;
    ImGuiID controlId(const char* label) const { return ImHashStr(label, 0, scopeSeed); }
    ImGuiID rootId(const char* label) const { return ImHashStr(label, 0, rootSeed); }

protected:
    void record() {
        hoveredId = ImGui::GetCurrentContext()->HoveredId;
        rootSeed = ImGui::GetCurrentWindow()->IDStack.back();
        scopeSeed = ImGui::GetID("Depth of Field");
    }

private:
    ImGuiID rootSeed = 0;
    ImGuiID scopeSeed = 0;
};

// Hovering such a window row by row finds every control.
template <typename Window> class ProbedWindow : public Window, public ControlProbe {
public:
    using Window::Window;

protected:
    void doBuild() override {
        Window::doBuild();
        record();
    }
};

class DoFControlTest : public ImWindowTest {
protected:
    void SetUp() override {
        ImWindowTest::SetUp();
        window.reset();
        effect = std::make_shared<DepthOfField>();
    }
    void TearDown() override {
        control.reset();
        chain.reset();
        ImWindowTest::TearDown();
    }

    template <typename Window, typename... Args> void openControl(Args&&... args) {
        auto window = asPlugin([&] { return std::make_unique<ProbedWindow<Window>>(args...); });
        probe = window.get();
        control = std::move(window);
        host().runFrame();
    }
    void openXpControl() { openControl<kwui::XpDoFControl>(effect); }

    // Where each control is, by ID: the middle of the boxels over which ImGui reported it hovered.
    void scan() {
        int left = 0, top = 0, right = 0, bottom = 0;
        XPLMGetWindowGeometry(control->getXWindow(), &left, &top, &right, &bottom);
        std::map<ImGuiID, std::vector<std::array<int, 2>>> seen;
        for (int x : {left + 30, left + 250}) {
            for (int y = top - 3; y > bottom; y -= 8) {
                control->getCursor(x, y);
                host().runFrame();
                seen[probe->hoveredId].push_back({x, y});
            }
        }
        places.clear();
        for (auto& [id, points] : seen) {
            places[id] = points[points.size() / 2];
        }
        control->getCursor(left - 10, bottom - 10);
        host().runFrame();
    }

    std::optional<std::array<int, 2>> placeOf(ImGuiID id) const {
        auto found = places.find(id);
        return found == places.end() ? std::nullopt : std::optional(found->second);
    }
    std::array<int, 2> place(const char* label) const {
        auto found = placeOf(probe->controlId(label));
        EXPECT_TRUE(found) << label << " not found";
        return found.value_or(std::array<int, 2>{0, 0});
    }

    void click(std::array<int, 2> at) {
        host().mouse(xplm_MouseDown, at[0], at[1]);
        host().runFrame();
        host().mouse(xplm_MouseUp, at[0], at[1]);
        host().runFrame();
    }
    // Opens a collapsing header and finds the controls again.
    void open(const char* header) {
        click(place(header));
        scan();
    }

    // The effect drawn in every frame through the renderer, with the frame's own depth copy.
    void runEffectInFrames() {
        chain = asPlugin([this] {
            return std::make_unique<WindowPhaseStandIn>(
                [this](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
        });
    }

    int modalWindows() const {
        int count = 0;
        for (const auto& described : host().windows.describe()) {
            count += described["layer"] == xplm_WindowLayerModal ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<DepthOfField> effect;
    std::unique_ptr<kwui::ImWindow> control;
    ControlProbe* probe = nullptr;
    std::map<ImGuiID, std::array<int, 2>> places;
    std::unique_ptr<WindowPhaseStandIn> chain;
};

TEST_F(DoFControlTest, IsTitledAndSizedAsTheEffectsControls) {
    openXpControl();
    auto described = host().windows.describe().back();
    EXPECT_EQ(described["title"], "Depth of Field Effect Controls");
    EXPECT_EQ(described["decoration"], xplm_WindowDecorationRoundRectangle);
    EXPECT_EQ(control->getWidth(), 450);
    EXPECT_EQ(control->getHeight(), 500);
}

TEST_F(DoFControlTest, TheModeButtonsSwitchBetweenCameraAndManualControls) {
    openXpControl();
    scan();
    EXPECT_TRUE(placeOf(probe->controlId("Camera Settings")));
    EXPECT_FALSE(placeOf(probe->controlId("Sample focus distance")));
    click(place("Manual distance-based focus"));
    EXPECT_EQ(*effect->getModePtr(), DepthOfField::cManualMode);
    scan();
    EXPECT_FALSE(placeOf(probe->controlId("Camera Settings")));
    click(place("Sample focus distance"));
    EXPECT_TRUE(*effect->getSampleFocusDistancePtr());
    click(place("Camera simulation"));
    EXPECT_EQ(*effect->getModePtr(), DepthOfField::cCameraSimulationMode);
}

TEST_F(DoFControlTest, TheSlidersEditTheEffectsValuesInPlace) {
    openXpControl();
    scan();
    open("Camera Settings");
    // A drag past the window's edge holds the slider at its end.
    drag(place("a slider"), {1900, place("a slider")[1]});
    EXPECT_EQ(*effect->getCamAperturePtr(), 64.0f);
    drag(place("f slider"), {10, place("f slider")[1]});
    EXPECT_EQ(*effect->getCamFocusLengthMmPtr(), 24.0f);
    drag(place("Blur strength"), {1900, place("Blur strength")[1]});
    EXPECT_EQ(*effect->getBlurStrengthPtr(), 1.0f);
}

// Presses and drags on the way are swallowed; the release is the focus point, in pixels, and its
// depth (the scene's 50 m band) becomes the focus distance.
TEST_F(DoFControlTest, SampleWithMouseFocusesWhereTheNextClickEnds) {
    *effect->getModePtr() = DepthOfField::cManualMode;
    *effect->getSampleFocusDistancePtr() = true;
    openXpControl();
    scan();
    open("Focus Distance Sampling");
    click(place("Sample with mouse"));
    EXPECT_EQ(modalWindows(), 1);
    // Only now, since a full-screen blur on the software rasteriser makes each frame slow.
    runEffectInFrames();
    host().mouse(xplm_MouseDown, 300, 300);
    host().runFrame();
    host().mouse(xplm_MouseDrag, 400, 350);
    host().runFrame();
    EXPECT_EQ(*effect->getFocusDistSampleCoordNDCPtr(), glm::vec2(0.0f));
    host().mouse(xplm_MouseUp, 1000, 700);
    host().runFrame();
    EXPECT_EQ(modalWindows(), 0);
    const glm::vec2 ndc = *effect->getFocusDistSampleCoordNDCPtr();
    // The pick converts boxels to pixels, which may land one pixel off.
    EXPECT_NEAR(ndc.x, 2.0f * 1000 / 1920 - 1, 2.0f / 1920);
    EXPECT_NEAR(ndc.y, 2.0f * 700 / 1080 - 1, 2.0f / 1080);
    EXPECT_NEAR(effect->getFocusDist(), 50.0f, 0.05f);
}

TEST_F(DoFControlTest, AnOpenPickGoesWithTheControlWindow) {
    openXpControl();
    scan();
    open("Focus Distance Sampling");
    click(place("Sample with mouse"));
    ASSERT_EQ(modalWindows(), 1);
    control.reset();
    EXPECT_EQ(modalWindows(), 0);
    host().click(1000, 700);
    host().runFrame();
}

// A preset may hold the flag as a vector: no control, one log line, and the rest still works.
TEST_F(DoFControlTest, ACrosshairsFlagOfAnotherKindDrawsNoControl) {
    effect->getVars().at(DepthOfField::cDrawCrosshairs).value = glm::vec2(1.0f);
    openXpControl();
    scan();
    open("Focus Distance Sampling");
    EXPECT_FALSE(placeOf(probe->controlId(DepthOfField::cDrawCrosshairs)));
    EXPECT_TRUE(placeOf(probe->controlId("x slider")));
    const std::string log = logText();
    const std::string line = "Draw crosshairs does not fit its control kind checkbox";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));
}

// The effect's own window lists "Draw crosshairs" among its variables and again under focus
// sampling; each checkbox must work on its own.
TEST_F(DoFControlTest, TheEffectsOwnWindowKeepsItsTwoCrosshairCheckboxesApart) {
    openControl<kwui::ImControlWindow>(std::string("DoF"), effect);
    scan();
    open("Focus Distance Sampling");
    UniformValue& flag = effect->getVars().at(DepthOfField::cDrawCrosshairs).value;
    click(place(DepthOfField::cDrawCrosshairs));
    EXPECT_EQ(flag, UniformValue(true));
    auto listed = placeOf(probe->rootId(DepthOfField::cDrawCrosshairs));
    ASSERT_TRUE(listed);
    click(*listed);
    EXPECT_EQ(flag, UniformValue(false));
    // Here the button has nothing to start.
    click(place("Sample with mouse"));
    EXPECT_EQ(modalWindows(), 0);
}

} // namespace
} // namespace korvid::test
