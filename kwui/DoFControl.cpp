/*
 * Draws the depth of field panel with ImGui, rebuilding it on each call. Most widgets write
 * straight through pointers into the effect, so a change made by one widget is already seen by the
 * code after it in the same pass. The focus mode picks one of two groups of controls, which share
 * the focus sampling section, while debugging and colour pop follow in either mode.
 */
#include "kwui/DoFControl.h"

#include "gfx/fx/DepthOfField.h"

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <imgui/imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kwui {

namespace {

using gfx::shader::UiWidget;

constexpr const char* kFormat = "%.3f";
constexpr float kMaxFarBlurDist = 300.0f;

// A labelled number field and a slider on the same value.
void inputAndSlider(const char* inputLabel, const char* sliderLabel, float* value, float min, float max) {
    // A step of 0 leaves out the plus and minus buttons. The field has no limits, so a typed
    // number may lie outside min and max, which go to the slider alone. ImGui derives widget IDs
    // from labels, so the two labels must differ within one ID scope.
    ImGui::InputFloat(inputLabel, value, 0.0f, 0.0f, kFormat);
    ImGui::SliderFloat(sliderLabel, value, min, max, kFormat);
}

// One value in its shortest decimal form, formatted in place: the window is drawn every frame.
void valueText(const char* format, float value) {
    // At most 127 characters are written and the returned end pointer lies just after them, so the
    // terminator still fits; longer text is cut.
    char line[128];
    *fmt::format_to_n(line, sizeof line - 1, fmt::runtime(format), value).out = '\0';
    ImGui::TextUnformatted(line);
}

} // namespace

DoFControl::DoFControl(std::shared_ptr<gfx::fx::DepthOfField> effect, SamplingAction samplingAction)
    : effect(std::move(effect)), samplingAction(std::move(samplingAction)) {}

void DoFControl::buildControls() {
    // Needs the matching PopID at the end, so no path through this method may return early.
    ImGui::PushID(name.c_str());
    ImGui::SliderFloat("Blur strength", effect->getBlurStrengthPtr(), 0.0f, 1.0f, kFormat);
    ImGui::Separator();
    ImGui::TextUnformatted("Focus Mode");
    int* mode = effect->getModePtr();
    ImGui::RadioButton("Camera simulation", mode, gfx::fx::DepthOfField::cCameraSimulationMode);
    ImGui::SameLine();
    ImGui::RadioButton("Manual distance-based focus", mode, gfx::fx::DepthOfField::cManualMode);
    // Read after the radio buttons, so a click shows the controls of the new mode at once.
    switch (*mode) {
    case gfx::fx::DepthOfField::cManualMode:
        manualDistanceModeControls();
        break;
    case gfx::fx::DepthOfField::cCameraSimulationMode:
        cameraSimModeControls();
        break;
    // With any other number neither button is selected; clicking one stores a valid mode again.
    default:
        ImGui::TextUnformatted("Invalid mode");
    }
    if (ImGui::CollapsingHeader("Debugging")) {
        ImGui::Checkbox("Visualize depth values", effect->getVisualizeDepthPtr());
    }
    colorPopControls();
    ImGui::PopID();
}

void DoFControl::manualDistanceModeControls() {
    bool* sampling = effect->getSampleFocusDistancePtr();
    ImGui::Checkbox("Sample focus distance", sampling);
    // The checkbox has just written this flag, so ticking it shows the sampling section in the
    // same pass.
    if (*sampling) {
        focusSamplingControls();
    }
    if (!ImGui::CollapsingHeader("Manual Blur Distances")) {
        return;
    }
    // The focus distance can be edited by hand only while it is not being sampled.
    if (!*sampling) {
        ImGui::TextUnformatted("Manual Focus distance (m)");
        varControl(gfx::fx::DepthOfField::cFocusDist);
    }
    // Fetched after the control above, because it is the upper limit of the near slider and the
    // lower limit of the far one: a focus of 12 gives 0 to 12 and 12 to 300.
    const float focus = effect->getFocusDist();
    // An infinite or NaN focus can't serve as a slider limit, so both blur distances are left out.
    if (!std::isfinite(focus)) {
        return;
    }
    ImGui::TextUnformatted("Near max blur distance (m)");
    inputAndSlider("near input", "near slider", effect->getNearBlurDistPtr(), 0.0f, focus);
    ImGui::TextUnformatted("Far max blur distance (m)");
    inputAndSlider("far input", "far slider", effect->getFarBlurDistPtr(), focus, kMaxFarBlurDist);
}

// The focus and hyperfocal distances are plain text here; what can be edited is the sampling and,
// below it, the camera's focus length and aperture.
void DoFControl::cameraSimModeControls() {
    valueText("Focus distance: {} (m)", effect->getFocusDist());
    valueText("Hyperfocal distance: {} (m)", *effect->getHyperfocalDistMPtr());
    focusSamplingControls();
    if (!ImGui::CollapsingHeader("Camera Settings")) {
        return;
    }
    ImGui::TextUnformatted("Camera focus length (mm)");
    inputAndSlider("f input", "f slider", effect->getCamFocusLengthMmPtr(), 24.0f, 300.0f);
    ImGui::TextUnformatted("Camera aperture number");
    inputAndSlider("a input", "a slider", effect->getCamAperturePtr(), 1.0f, 64.0f);
}

void DoFControl::colorPopControls() {
    if (!ImGui::CollapsingHeader("Color Pop")) {
        return;
    }
    bool* enabled = effect->getColorPopPtr();
    ImGui::Checkbox("Enable color pop", enabled);
    // Shows the strength only while the effect is on; hiding the slider leaves the stored strength
    // as it is.
    if (*enabled) {
        ImGui::SliderFloat("Color pop strength", effect->getColorPopStrengthPtr(), 0.0f, 2.0f, kFormat);
    }
}

void DoFControl::focusSamplingControls() {
    if (!ImGui::CollapsingHeader("Focus Distance Sampling")) {
        return;
    }
    varControl(gfx::fx::DepthOfField::cDrawCrosshairs);
    // Normalized device coordinates: -1 to 1 spans the view on each axis, with 0 in the middle.
    glm::vec2* sampleCoord = effect->getFocusDistSampleCoordNDCPtr();
    inputAndSlider("x input", "x slider", &sampleCoord->x, -1.0f, 1.0f);
    inputAndSlider("y input", "y slider", &sampleCoord->y, -1.0f, 1.0f);
    // The button comes first in the condition because calling it is what draws it; testing the
    // action first would hide it when there is none.
    if (ImGui::Button("Sample with mouse") && samplingAction) {
        samplingAction();
    }
}

// Only the kinds a single number or flag can have; a value of another alternative draws nothing
// and is logged once, as every uniform control does.
void DoFControl::varControl(const char* varName) {
    constexpr std::array shownKinds{UiWidget::dragInt, UiWidget::dragFloat, UiWidget::sliderFloat, UiWidget::checkbox};
    auto& vars = effect->getVars();
    // Looked up by name on each call; a name the effect doesn't have draws nothing.
    auto found = vars.find(varName);
    if (found == vars.end()) {
        return;
    }
    gfx::fx::Var& var = found->second;
    // A variable whose widget kind is not in the list is skipped without a message.
    if (std::find(shownKinds.begin(), shownKinds.end(), var.uiData.controlKind) != shownKinds.end()) {
        buildUniformControl(var.name, var.value, var.uiData, nullptr);
    }
}

} // namespace kwui
