/*
 * Draws the control panel and the debug windows around it, and acts on clicks in the same pass, so
 * it must run inside an ImGui frame. buildControlPanel leads to presets, the field-of-view
 * override and the effect values; buildDebugUi wraps it in a window and adds the windows for
 * effects and overlay. The value controls come from static tables of ValueRow, which buildValueRow
 * resolves by effect name and key to the live value, so an edit lands in the effect itself. What
 * must outlast a frame, such as the save or load mode, is kept in panelState.
 */
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/fx/CinematicDoF.h"
#include "gfx/fx/Effect.h"
#include "gfx/shader/UniformValue.h"
#include "kwui/ImControl.h"
#include "plugin/Korvid.h"
#include "plugin/PresetName.h"
#include "ui/ControlWindowContent.h"
#include "ui/FolderListing.h"
#include "ui/HelpMarker.h"
#include "ui/PlainSelectable.h"

#include "XPLM.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace korvid::ui {

namespace {

constexpr const char* kPresetCategory = "korvid";
constexpr const char* kPanelCategory = "KorvidOverlay";
constexpr const char* kPresetExtension = ".kvd.json";
constexpr const char* kDragHelp = "Drag to adjust, double click to type";
constexpr int kPanelTableColumns = 3;

// One raw control of the panel. Keys and labels are made into strings once, on first use, so
// drawing a row allocates nothing.
struct ValueRow {
    // Compared with the effect's getName() in full, so it must match to the letter.
    const char* effectName;
    std::string key;
    // Chooses the map the key is looked up in: the effect's global uniforms when true, its vars
    // when false.
    bool isGlobalUniform;
    std::string label;
    const char* help;
};

// The order matters: isAutomaticLens takes its key from the second row.
const std::array<ValueRow, 2>& focusRows() {
    static const std::array<ValueRow, 2> rows{{
        {gfx::fx::CinematicDoF::cName, "Draw crosshairs", false, "Draw DoF focus crosshair",
         "Show where focus is sampled on screen"},
        {gfx::fx::CinematicDoF::cName, "uAutoLensControl", true, "Automatic camera focus",
         "When true, camera parameter to simulate DoF is\ncalculated automatically based on focus distance."},
    }};
    return rows;
}

// Drawn only while isAutomaticLens says no, since the automatic mode works these values out
// itself.
const std::array<ValueRow, 2>& lensRows() {
    static const std::array<ValueRow, 2> rows{{
        {gfx::fx::CinematicDoF::cName, "uFocalLength", true, "Focal length",
         "Camera focal length in mm.\nA higher number results in shallower depth-of-field"},
        {gfx::fx::CinematicDoF::cName, "uFNumber", true, "f-Number",
         "Camera f-Number.\nA lower number results in shallower depth-of-field"},
    }};
    return rows;
}

const std::array<ValueRow, 2>& blurRows() {
    static const std::array<ValueRow, 2> rows{{
        {gfx::fx::CinematicDoF::cName, "uNearPlaneMaxBlur", true, "Near plane max blur",
         "Adjust maximum blur in the near plane"},
        {gfx::fx::CinematicDoF::cName, "uFarPlaneMaxBlur", true, "Far plane max blur",
         "Adjust maximum blur in the far plane"},
    }};
    return rows;
}

// The key alone does not identify a row: uIntensity belongs to Sepia, Film Grain and Vignette
// alike, so the effect name is needed with it.
const std::array<ValueRow, 12>& effectRows() {
    static const std::array<ValueRow, 12> rows{{
        {"Contrast [Curves]", "uContrast", true, "Contrast", "Adjust contrast using S-Curve"},
        {"Lift, Gamma & Gain", "Lift", false, "Lift", "Adjust shadow level"},
        {"Lift, Gamma & Gain", "Gamma", false, "Gamma",
         "Adjust mid-tone level,\nwill override individual levels below"},
        {"Lift, Gamma & Gain", "uRGB_Gamma", true, "RGB Gamma", "Adjust individual RGB Gamma levels"},
        {"Lift, Gamma & Gain", "Gain", false, "Gain", "Adjust highlight level,\nwill override individual levels below"},
        {"Lift, Gamma & Gain", "uRGB_Gain", true, "RGB Gain", "Adjust individual RGB Gain levels"},
        {"Color Temp", "uTemp", true, "Color Temp", "Adjust color temperature"},
        {"Saturation", "uAdjustment", true, "Saturation", "Adjust saturation"},
        {"Sepia", "uIntensity", true, "Sepia", "Apply sepia toning"},
        {"Film Grain", "uIntensity", true, "Film grain", "Apply film grain effect"},
        {"Vignette", "uIntensity", true, "Vignette",
         "Darkens the edges of the image to make it look\nmore like it was shot with a camera lens"},
        {"Sharpen", "uStrength", true, "Sharpening", "Sharpening strength"},
    }};
    return rows;
}

// The panel's modes and typed name, shared by both forms of the panel for the plug-in's life.
struct PanelState {
    bool isSaving = false;
    bool isLoading = false;
    // Holds at most 127 bytes of name, as the terminating zero takes one. It is not cleared after
    // a save, so the last name is offered again.
    std::array<char, 128> fileName{};
    // The three restore values below mean something only while this is true.
    bool overridingFoV = false;
    float restoreFoV = 0.0f;
    float restoreVertFoV = 0.0f;
    int restoreNonProportional = 0;
};

PanelState& panelState() {
    static PanelState state;
    return state;
}

FolderListing& presetFiles() {
    static FolderListing listing({kPresetExtension, false, true, kPresetCategory});
    return listing;
}

// Searches the available effects, not just the active ones, so a value can be adjusted before its
// effect is switched on. The pointer is borrowed from the controller's list; null means no effect
// has that name.
gfx::fx::Effect* findEffect(Korvid& controller, const char* name) {
    for (const auto& effect : controller.getAvailableEffects()) {
        if (effect->getName() == name) {
            return effect.get();
        }
    }
    return nullptr;
}

// Draws one row, or nothing when the effect or the key is not found, so a table may name controls
// that an effect does not have.
void buildValueRow(Korvid& controller, const ValueRow& row) {
    gfx::fx::Effect* effect = findEffect(controller, row.effectName);
    if (effect == nullptr) {
        return;
    }
    if (!row.isGlobalUniform) {
        const auto var = effect->getVars().find(row.key);
        if (var != effect->getVars().end()) {
            // The control edits the stored value in place; vars need no push afterwards.
            kwui::ImControl::buildUniformControl(row.label, var->second.value, var->second.uiData, row.help);
        }
        return;
    }
    const auto global = effect->getGlobalUniforms().find(row.key);
    if (global == effect->getGlobalUniforms().end()) {
        return;
    }
    // A copy, because the control below changes the value in place and the comparison needs the
    // old one.
    const UniformValue before = global->second.value;
    kwui::ImControl::buildUniformControl(row.label, global->second.value, global->second.uiData, row.help);
    // Only an edit is copied to the programs, so an untouched panel uploads nothing.
    if (global->second.value != before) {
        global->second.push();
    }
}

template <std::size_t N> void buildValueRows(Korvid& controller, const std::array<ValueRow, N>& rows) {
    for (const ValueRow& row : rows) {
        buildValueRow(controller, row);
    }
}

// Decides whether the lens rows are hidden. A missing uniform or one that is not a number counts
// as not automatic, which leaves the manual controls within reach.
bool isAutomaticLens(const gfx::fx::CinematicDoF& depthOfField) {
    const std::string& automaticLensKey = focusRows()[1].key;
    const auto& globals = depthOfField.getGlobalUniforms();
    const auto global = globals.find(automaticLensKey);
    if (global == globals.end()) {
        return false;
    }
    const auto automatic = gfx::shader::numericAs<bool>(global->second.value);
    if (!automatic) {
        // The panel is redrawn every frame, so without this flag the warning would fill the log.
        static bool logged = false;
        if (!logged) {
            logger::log(logger::Level::warn, kPanelCategory, "uAutoLensControl is not a number; lens controls shown");
            logged = true;
        }
    }
    return automatic.value_or(false);
}

// A refused name is only logged: buildPresets leaves the saving mode either way, and the typed
// text stays in the buffer for another try.
void savePresetAs(Korvid& controller, const char* typedName) {
    const std::string name = typedName;
    // The panel saves into the user's folder only, so no name stands for the aircraft here.
    if (const auto refusal = presetNameRefusal(name, {})) {
        logger::log(logger::Level::warn, kPresetCategory, "Preset not saved under \"{}\": {}", escapedPresetName(name),
                    *refusal);
        return;
    }
    const auto& folder = controller.getEnvironment().getCustomPresetsPath();
    // The extension is added here, so typing "dusk" saves dusk.kvd.json.
    controller.savePreset(folder / util::PathFromUtf8(name + kPresetExtension));
}

// One table serves both modes. A click saves over the file or loads it, then ends the mode, so the
// next frame shows the three buttons again.
void buildPresetTable(Korvid& controller, const char* id, bool saving) {
    PanelState& state = panelState();
    ImGui::Columns(kPanelTableColumns, id, true);
    const auto& files = presetFiles().entries(controller.getEnvironment().getCustomPresetsPath());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The index keeps the ImGui IDs apart even if two entries show the same text.
        ImGui::PushID(static_cast<int>(i));
        // Saving shows the name of the file that will be overwritten; loading shows the short
        // form, which is also handed to loadPreset.
        if (plainSelectable(saving ? files[i].name : files[i].rootStem)) {
            if (saving) {
                controller.savePreset(files[i].path);
                state.isSaving = false;
            } else {
                controller.loadPreset(files[i].path, files[i].rootStem);
                state.isLoading = false;
            }
        }
        ImGui::PopID();
        ImGui::NextColumn();
    }
    // Back to one column, or the controls that follow would be laid out inside the table.
    ImGui::Columns(1);
}

// A small state machine: idle, saving or loading. Every mode is left by Cancel or by a choice, and
// saving is tested first.
void buildPresets(Korvid& controller) {
    PanelState& state = panelState();
    if (state.isSaving) {
        if (ImGui::Button("Cancel")) {
            state.isSaving = false;
        }
        ImGui::TextUnformatted("Enter file name to save to:");
        ImGui::InputText("w/o ext", state.fileName.data(), state.fileName.size());
        ImGui::SameLine();
        if (ImGui::Button("Save")) {
            savePresetAs(controller, state.fileName.data());
            state.isSaving = false;
        }
        ImGui::TextUnformatted("Or select one of the files below to overwrite:");
        buildPresetTable(controller, "saveTable", true);
    } else if (state.isLoading) {
        if (ImGui::Button("Cancel")) {
            state.isLoading = false;
        }
        ImGui::TextUnformatted("Select one of the files below:");
        buildPresetTable(controller, "loadTable", false);
    } else {
        // Button is true only in the frame of the click, so the flag set here makes the next frame
        // draw the other branch.
        state.isSaving = ImGui::Button("Save");
        ImGui::SameLine();
        state.isLoading = ImGui::Button("Load");
        ImGui::SameLine();
        if (ImGui::Button("Reset")) {
            controller.reset();
        }
    }
}

struct FieldOfViewRefs {
    XPLMDataRef fov = XPLMFindDataRef("sim/graphics/view/field_of_view_deg");
    XPLMDataRef vertFov = XPLMFindDataRef("sim/graphics/view/vertical_field_of_view_deg");
    XPLMDataRef nonProportional = XPLMFindDataRef("sim/graphics/settings/non_proportional_vertical_FOV");
};

void buildScreenshotMode() {
    // The datarefs are looked up once, when this section is first drawn, and the handles are kept.
    static const FieldOfViewRefs refs;
    PanelState& state = panelState();
    // Read afresh in each call, so the controls show the simulator's present values and not a copy
    // that could go stale.
    int nonProportional = XPLMGetDatai(refs.nonProportional);
    float fov = XPLMGetDataf(refs.fov);
    float vertFov = XPLMGetDataf(refs.vertFov);
    if (!state.overridingFoV) {
        ImGui::Text("Non-proportional: %d", nonProportional);
        ImGui::Text("FoV deg: %g", fov);
        ImGui::Text("vFoV deg: %g", vertFov);
        if (ImGui::Button("Override FoV")) {
            state.overridingFoV = true;
            // Taken once, before any edit. Nothing updates these while the override is on, so
            // Restore returns to the values from the moment of this click.
            state.restoreFoV = fov;
            state.restoreVertFoV = vertFov;
            state.restoreNonProportional = nonProportional;
        }
        return;
    }
    bool nonProportionalOn = nonProportional != 0;
    if (ImGui::Checkbox("Non-proportional", &nonProportionalOn)) {
        XPLMSetDatai(refs.nonProportional, nonProportionalOn ? 1 : 0);
    }
    if (ImGui::DragFloat("FoV deg", &fov, 0.1f, 0.0f, 180.0f, "%.3f")) {
        XPLMSetDataf(refs.fov, fov);
    }
    ImGui::SameLine();
    HelpMarker(kDragHelp);
    // Uses the checkbox's new state, so the vertical control appears or goes in the same frame.
    // Without the non-proportional setting the vertical angle is not offered.
    if (nonProportionalOn) {
        if (ImGui::DragFloat("vFoV deg", &vertFov, 0.1f, 0.0f, 90.0f, "%.3f")) {
            XPLMSetDataf(refs.vertFov, vertFov);
        }
        ImGui::SameLine();
        HelpMarker(kDragHelp);
    }
    if (ImGui::Button("Restore")) {
        XPLMSetDatai(refs.nonProportional, state.restoreNonProportional);
        XPLMSetDataf(refs.fov, state.restoreFoV);
        XPLMSetDataf(refs.vertFov, state.restoreVertFoV);
        state.overridingFoV = false;
    }
}

void sampleFocusPoint(Korvid& controller) {
    // The callback holds a weak reference, so a pending sample does not keep the effect alive; if
    // the effect is gone by then, the sample is dropped.
    std::weak_ptr<gfx::fx::CinematicDoF> depthOfField = controller.getDepthOfFieldEffect();
    controller.initiateScreenCoordSample([depthOfField](int x, int y) {
        if (const auto effect = depthOfField.lock()) {
            effect->setFocusDistSampleByWinCoord(x, y);
        }
    });
}

void buildDepthOfField(Korvid& controller) {
    const auto& depthOfField = controller.getDepthOfFieldEffect();
    if (!depthOfField) {
        return;
    }
    // A reference to the controller's own list, so ticking the box changes the active effects
    // directly.
    auto& active = controller.getActiveEffects();
    const auto place = std::find(active.begin(), active.end(), depthOfField);
    bool on = place != active.end();
    if (ImGui::Checkbox("DoF Active", &on)) {
        if (on) {
            active.push_back(depthOfField);
        } else {
            // Reached only when the box was ticked before, so place is a real element; nothing has
            // changed the list since the search, so it is still valid.
            active.erase(place);
        }
    }
    if (!on) {
        return;
    }
    if (ImGui::Button("Sample DoF focus location")) {
        sampleFocusPoint(controller);
    }
    ImGui::SameLine();
    HelpMarker("Sets the location on the screen\nto sample DoF focus from.");
    buildValueRows(controller, focusRows());
    // Checked after the focus rows are drawn, so switching automatic focus shows or hides the lens
    // rows in the same frame.
    if (!isAutomaticLens(*depthOfField)) {
        buildValueRows(controller, lensRows());
    }
    buildValueRows(controller, blurRows());
}

void buildVariables(Korvid& controller) {
    if (controller.isDepthOfFieldSupported()) {
        buildDepthOfField(controller);
    }
    buildValueRows(controller, effectRows());
}

} // namespace

void buildControlPanel(Korvid& controller) {
    bool active = controller.isEffectsActive();
    if (ImGui::Checkbox("Activate Korvid", &active)) {
        controller.setEffectsActive(active);
    }
    // Follows the box just drawn, so unticking it hides the rest at once.
    if (!active) {
        return;
    }
    if (ImGui::CollapsingHeader("Presets")) {
        buildPresets(controller);
    }
    if (ImGui::CollapsingHeader("Screenshot mode")) {
        buildScreenshotMode();
    }
    if (ImGui::CollapsingHeader("Variables", ImGuiTreeNodeFlags_DefaultOpen)) {
        buildVariables(controller);
    }
}

void buildDebugUi(Korvid& controller, const gfx::RenderParams& params) {
    ImGui::Begin("Korvid");
    buildControlPanel(controller);
    ImGui::End();
    // Asked again after the panel is drawn, since its checkbox may just have switched the effects
    // off.
    if (!controller.isEffectsActive()) {
        return;
    }
    ImGui::Begin("Korvid Effects Control");
    buildEffectsControl(controller.getAvailableEffects(), controller.getActiveEffects());
    ImGui::End();
    ImGui::Begin("Screenshot Overlay Control");
    buildScreenshotOverlayControls(controller.getEnvironment().getOverlaysPath(),
                                   controller.getScreenshotOverlayTexture());
    ImGui::End();
    // By place: an effect's window may change the list.
    auto& active = controller.getActiveEffects();
    // size() is read on each pass, so the index stays in range if a callback shortens the list.
    for (std::size_t i = 0; i < active.size(); ++i) {
        active[i]->onUICallback(params);
    }
}

} // namespace korvid::ui
