#pragma once

#include "gfx/shader/UniformValue.h"
#include "kwui/Align.h"
#include "kwui/Container.h"
#include "kwui/HandleResult.h"
#include "kwui/MouseBtnState.h"
#include "kwui/StackLayout.h"
#include "ui/DoFBar.h"
#include "ui/MainBar.h"
#include "ui/PresetBar.h"
#include "ui/UpdateBar.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Texture;
struct RenderParams;
} // namespace gfx

namespace korvid::ui {
class Slider;
} // namespace korvid::ui

namespace korvid {

// The overlay drawn over the simulator's view: a main bar and its panels. Every action that
// matters to the rest of the plug-in leaves through one of the callable members, which the
// controller fills after construction; each is looked up at the moment of its action.
class UI {
public:
    // One slider binding: the effect value a slider edits. It does not own its target.
    struct ShaderValControl {
        std::string name;
        void* target = nullptr;
        bool isGlobalUniform = false;
        UniformValue* value = nullptr;
        gfx::shader::UiData* uiData = nullptr;

        void reset();
    };

    UI(bool depthOfFieldSupported, std::filesystem::path resourcesPath, const std::vector<ShaderValControl>& bindings);
    ~UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    void draw(const gfx::RenderParams& params);

    // Window pixels, y up, as the overlay window converts them.
    kwui::HandleResult onMousePosition(float x, float y);
    kwui::HandleResult onLeftMouse(float x, float y, kwui::MouseBtnState state);
    kwui::HandleResult onRightMouse(float x, float y, kwui::MouseBtnState state);
    kwui::HandleResult onWheel(float x, float y, int wheel, int clicks);
    kwui::HandleResult onKeyboardEvent(char key, int flags);
    // Whether a widget takes keys: only while a name is being typed.
    bool wantsKeyboard() const;
    // Hiding ends the name entry as its cross does; shown again, the field is not focused.
    void onOverlayHidden();

    // Replaces the preset names and applies the selection again; an empty list changes nothing.
    void setPresetOptions(const std::vector<std::string>& names);
    // Selects and applies a preset; an index past the list selects the first.
    void setPresetSelection(std::uint64_t index);
    void setUpdateBarVisibility(bool visible);
    // Moves every bound slider to its binding's current value, after a preset was loaded.
    void updateValues();
    void addValControl(ShaderValControl binding);
    std::shared_ptr<ui::Slider>& getFoVSlider();

    std::function<void()> onHideOverlay;
    std::function<void()> onFocusPointPick;
    std::function<void()> onPresetSaveStart;
    std::function<void()> onEffectsOff;
    std::function<void()> onEffectsOn;
    std::function<void()> onUpdateStart;
    std::function<void(bool)> onDepthOfFieldToggle;
    std::function<void(bool)> onFieldOfViewToggle;
    std::function<void(ui::DoFBar::FocusMode)> onFocusModeChange;
    // Whether the preset was applied: a refused one leaves the selector as it was.
    std::function<bool(std::uint64_t)> onPresetSelect;
    std::function<void(const std::string&)> onPresetSave;
    std::function<void(float)> onFieldOfViewChange;

    // The overlay's scale (0.5 to 1.5, by right-dragging the main bar) and where its root is
    // drawn (by left-dragging it), in window pixels.
    float scale = 1.0f;
    glm::vec2 position{0.0f};

    // The widget tree; every panel but the main bar starts hidden.
    std::shared_ptr<kwui::Container> root;
    std::shared_ptr<ui::MainBar> mainBar;
    std::shared_ptr<kwui::StackLayout> presetStack;
    std::shared_ptr<ui::PresetBar> presetBar;
    // Empty without depth of field.
    std::shared_ptr<kwui::StackLayout> dofStack;
    std::shared_ptr<ui::DoFBar> dofBar;
    std::shared_ptr<kwui::StackLayout> fovStack;
    std::shared_ptr<kwui::StackLayout> colorStack;
    std::shared_ptr<kwui::StackLayout> fxStack;
    std::shared_ptr<ui::UpdateBar> updateBar;
    // The panels' sliders by their English label.
    std::map<std::string, std::shared_ptr<ui::Slider>> sliders;

private:
    struct SliderRow {
        const char* name;
        int textId;
    };

    void loadIcons();
    void buildMainBar();
    void buildPresetStack();
    void buildDoFStack();
    void buildFoVStack();
    void buildColorStack();
    void buildFxStack();
    void buildUpdateBar();
    std::shared_ptr<kwui::StackLayout> buildSliderStack(const std::vector<SliderRow>& rows,
                                                        const std::shared_ptr<gfx::Texture>& icon);
    std::shared_ptr<ui::Slider> buildSlider(const char* name, const std::string& label,
                                            const std::shared_ptr<gfx::Texture>& icon);
    void rescale(float dx, float dy);
    void changeFocusMode(ui::DoFBar::FocusMode mode);
    void resetBlurs();
    // The binding's value as a number; a value that is none is logged once per binding.
    std::optional<float> boundValue(const ShaderValControl& binding);
    // Every bound slider shows what its target holds now.
    void followBoundValues();

    bool depthOfFieldSupported;
    std::shared_ptr<gfx::Texture> presetsIcon;
    std::shared_ptr<gfx::Texture> depthOfFieldIcon;
    std::shared_ptr<gfx::Texture> fieldOfViewIcon;
    std::shared_ptr<gfx::Texture> colorsIcon;
    std::shared_ptr<gfx::Texture> effectsIcon;
    std::shared_ptr<gfx::Texture> targetIcon;
    std::shared_ptr<gfx::Texture> okIcon;
    std::shared_ptr<gfx::Texture> cancelIcon;
    std::filesystem::path resourcesPath;
    // The sliders' callbacks point at these entries, which a map never moves.
    std::map<std::string, ShaderValControl> valControls;
    // Each bound slider with its binding, in valControls.
    std::vector<std::pair<const ShaderValControl*, std::shared_ptr<ui::Slider>>> boundSliders;
    std::set<std::string> nonNumericLogged;
    bool emptyPresetListLogged = false;
};

} // namespace korvid
