/*
 * Builds the overlay's widget tree once, then links it in both directions with the effect values
 * behind the sliders. The constructor stores the bindings first, since buildSlider looks up each
 * slider's range, default and value there. A moved slider writes through its binding's pointer; in
 * the other direction, draw compares the sliders with those values before each layout. Mouse and
 * key events go to root, whose widgets call the lambdas installed here, and these adjust the
 * panels and then call the controller's callables if set. The pointers in the bindings must stay
 * valid as long as this object uses them.
 */
#include "ui/UI.h"

#include "foundation/Logger.h"
#include "gfx/RenderParams.h"
#include "gfx/Texture.h"
#include "gfx/fx/GlobalUniform.h"
#include "resources/icons/Icons.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvid {

namespace {

using logger::Level;

constexpr const char* kUiLogCategory = "korvid";
constexpr const char* kFieldOfView = "Field of View";
constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 1.5f;
// Scale change per pixel of right drag.
constexpr float kScalePerPixel = 0.001f;

std::shared_ptr<gfx::Texture> loadIcon(const unsigned char* data, int byteCount) {
    return std::make_shared<gfx::Texture>(data, byteCount, 0, true, gfx::Texture::clampToEdge);
}

void callIfSet(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

// The number a binding's descriptive value holds; the effects declare each as a number.
float requiredNumber(const UniformValue& value, const std::string& name, const char* what) {
    if (const auto number = gfx::shader::numericAs<float>(value)) {
        return *number;
    }
    throw std::invalid_argument("The " + std::string(what) + " of slider binding " + name + " is not a number");
}

} // namespace

// Writes the default through the binding's pointer and passes it on for a global uniform. The cast
// from void* holds only if target was set from a GlobalUniform* whenever isGlobalUniform is true.
void UI::ShaderValControl::reset() {
    *value = uiData->defaultValue;
    if (isGlobalUniform) {
        static_cast<gfx::fx::GlobalUniform*>(target)->push();
    }
}

// The bindings and icons must be in place before the build methods, which read them. A binding
// missing for a slider makes buildSlider throw, so no UI comes to exist. Without depth of field
// its four bindings are not needed.
UI::UI(bool depthOfFieldSupported, std::filesystem::path resourcesPath, const std::vector<ShaderValControl>& bindings)
    : depthOfFieldSupported(depthOfFieldSupported), resourcesPath(std::move(resourcesPath)) {
    for (const auto& binding : bindings) {
        addValControl(binding);
    }
    loadIcons();
    root = std::make_shared<kwui::Container>();
    root->padding = glm::vec4(32, 16, 16, 32);
    auto top = std::make_shared<kwui::Align>(kwui::Align::Type::Top);
    auto column = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);

    buildMainBar();
    column->addChild(mainBar->bar);
    buildPresetStack();
    column->addChild(presetStack);
    if (depthOfFieldSupported) {
        buildDoFStack();
        column->addChild(dofStack);
    }
    buildFoVStack();
    column->addChild(fovStack);
    buildColorStack();
    column->addChild(colorStack);
    buildFxStack();
    column->addChild(fxStack);
    buildUpdateBar();
    column->addChild(updateBar->container);

    top->setChild(column);
    root->addChild(top);
}

UI::~UI() = default;

void UI::loadIcons() {
    presetsIcon = loadIcon(presets_01_png, presets_01_png_size);
    if (depthOfFieldSupported) {
        depthOfFieldIcon = loadIcon(depth_of_field_10_png, depth_of_field_10_png_size);
    }
    fieldOfViewIcon = loadIcon(field_of_view_02_png, field_of_view_02_png_size);
    colorsIcon = loadIcon(colors_02_png, colors_02_png_size);
    effectsIcon = loadIcon(effects_01_png, effects_01_png_size);
    targetIcon = loadIcon(target_png, target_png_size);
    okIcon = loadIcon(ok_png, ok_png_size);
    cancelIcon = loadIcon(cancel_png, cancel_png_size);
}

// Each toggle's panel follows the button's new state before the controller hears of it.
void UI::buildMainBar() {
    mainBar = std::make_shared<ui::MainBar>(depthOfFieldSupported, presetsIcon, depthOfFieldIcon, fieldOfViewIcon,
                                            colorsIcon, effectsIcon);
    ui::MainBar& bar = *mainBar;
    bar.onPresetsClick = [this] { presetStack->setVisibility(mainBar->presetsButton->active); };
    // dofStack is null without depth of field, so this handler is installed only with it.
    if (depthOfFieldSupported) {
        bar.onDepthOfFieldClick = [this] {
            const bool open = mainBar->depthOfFieldButton->active;
            dofStack->setVisibility(open);
            if (onDepthOfFieldToggle) {
                onDepthOfFieldToggle(open);
            }
        };
    }
    bar.onFieldOfViewClick = [this] {
        const bool open = mainBar->fieldOfViewButton->active;
        fovStack->setVisibility(open);
        if (onFieldOfViewToggle) {
            onFieldOfViewToggle(open);
        }
    };
    bar.onColorsClick = [this] { colorStack->setVisibility(mainBar->colorsButton->active); };
    bar.onEffectsClick = [this] { fxStack->setVisibility(mainBar->effectsButton->active); };
    bar.onCloseClick = [this] { callIfSet(onHideOverlay); };
    bar.onLeftDrag = [this](float, float, float dx, float dy) { position += glm::vec2(dx, dy); };
    bar.onRightDrag = [this](float, float, float dx, float dy) { rescale(dx, dy); };
}

// The length of the movement, signed by its horizontal direction: right or straight up or down
// grows the overlay, left shrinks it.
void UI::rescale(float dx, float dy) {
    // Dragging by dx = -30, dy = 40 gives sqrt(0.03 * 0.03 + 0.04 * 0.04) = 0.05, and copysign
    // makes it -0.05, so a scale of 1.0 becomes 0.95.
    const float length =
        std::sqrt((dx * kScalePerPixel) * (dx * kScalePerPixel) + (dy * kScalePerPixel) * (dy * kScalePerPixel));
    scale = std::clamp(scale + std::copysign(length, dx), kMinScale, kMaxScale);
    root->setScale(scale);
}

void UI::buildPresetStack() {
    presetStack = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);
    presetBar = std::make_shared<ui::PresetBar>(presetsIcon, okIcon, cancelIcon);
    presetStack->addChild(presetBar->container);
    ui::PresetBar& bar = *presetBar;
    // With no handler set, the choice counts as applied.
    bar.onPresetSelect = [this](std::uint64_t index) { return !onPresetSelect || onPresetSelect(index); };
    bar.onSaveStart = [this] { callIfSet(onPresetSaveStart); };
    bar.onEffectsOff = [this] { callIfSet(onEffectsOff); };
    bar.onEffectsOn = [this] { callIfSet(onEffectsOn); };
    bar.onPresetSave = [this](const std::string& name) {
        if (onPresetSave) {
            onPresetSave(name);
        }
    };
    bar.wireCallbacks();
    presetStack->setVisibility(false);
}

// The panel resets both blurs when it opens; the lens sliders are offered in manual focus only.
void UI::buildDoFStack() {
    dofStack = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);
    dofBar = std::make_shared<ui::DoFBar>(depthOfFieldIcon, targetIcon);
    dofStack->addChild(dofBar->container);
    using ui::Strings;
    // row.name is the key for valControls and sliders and stays English; only the label comes from
    // Strings.
    for (const SliderRow& row : std::vector<SliderRow>{{"Far Blur", Strings::farBlur},
                                                       {"Near Blur", Strings::nearBlur},
                                                       {"Focal Length", Strings::focalLength},
                                                       {"Lens Speed", Strings::lensSpeed}}) {
        dofStack->addChild(
            buildSlider(row.name, Strings::get(static_cast<Strings::Id>(row.textId)), depthOfFieldIcon)->bar);
    }
    sliders.at("Focal Length")->bar->setVisibility(false);
    sliders.at("Lens Speed")->bar->setVisibility(false);
    dofBar->onFocusModeChange = [this](ui::DoFBar::FocusMode mode) { changeFocusMode(mode); };
    dofBar->onFocusPointPick = [this] { callIfSet(onFocusPointPick); };
    dofBar->wireCallbacks();
    dofStack->setVisibility(false);
    dofStack->onVisibilityChanged = [this](bool visible) {
        if (visible) {
            resetBlurs();
        }
    };
}

// The sliders and blurs are settled before the controller hears of the mode, so its handler runs
// after the reset and may overrule it. A change to either mode resets the blurs.
void UI::changeFocusMode(ui::DoFBar::FocusMode mode) {
    const bool manual = mode == ui::DoFBar::FocusMode::manual;
    sliders.at("Focal Length")->bar->setVisibility(manual);
    sliders.at("Lens Speed")->bar->setVisibility(manual);
    resetBlurs();
    if (onFocusModeChange) {
        onFocusModeChange(mode);
    }
}

// The keys must match the names used in buildDoFStack, or at throws; only that panel's handlers
// lead here.
void UI::resetBlurs() {
    for (const char* name : {"Far Blur", "Near Blur"}) {
        auto& slider = *sliders.at(name)->slider;
        slider.setValue(slider.defaultValue);
    }
}

void UI::buildFoVStack() {
    fovStack = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);
    // Left is wide: moving right narrows the view.
    auto slider =
        std::make_shared<ui::Slider>(ui::Strings::get(ui::Strings::fieldOfView), fieldOfViewIcon, 160.0f, 10.0f, 60.0f);
    // Set before onValueChanged is assigned, so the starting 60 degrees are not reported to the
    // controller.
    slider->slider->setValue(60.0f);
    slider->onValueChanged = [this](float degrees) {
        if (onFieldOfViewChange) {
            onFieldOfViewChange(degrees);
        }
    };
    // Not entered in boundSliders: followBoundValues leaves this slider alone, and code that
    // changes the field of view elsewhere has to move it through getFoVSlider.
    sliders[kFieldOfView] = slider;
    fovStack->addChild(slider->bar);
    fovStack->setVisibility(false);
}

void UI::buildColorStack() {
    using ui::Strings;
    colorStack = buildSliderStack({{"Contrast", Strings::contrast},
                                   {"Lift", Strings::lift},
                                   {"Gamma", Strings::gamma},
                                   {"Gain", Strings::gain},
                                   {"Temperature", Strings::temperature},
                                   {"Saturation", Strings::saturation}},
                                  colorsIcon);
}

void UI::buildFxStack() {
    using ui::Strings;
    fxStack = buildSliderStack({{"Sepia", Strings::sepia},
                                {"Film Grain", Strings::filmGrain},
                                {"Vignette", Strings::vignette},
                                {"Sharpening", Strings::sharpening}},
                               effectsIcon);
}

std::shared_ptr<kwui::StackLayout> UI::buildSliderStack(const std::vector<SliderRow>& rows,
                                                        const std::shared_ptr<gfx::Texture>& icon) {
    auto stack = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Vertical);
    for (const SliderRow& row : rows) {
        stack->addChild(buildSlider(row.name, ui::Strings::get(static_cast<ui::Strings::Id>(row.textId)), icon)->bar);
    }
    stack->setVisibility(false);
    return stack;
}

void UI::buildUpdateBar() {
    updateBar = std::make_shared<ui::UpdateBar>();
    updateBar->onUpdateClick = [this] { callIfSet(onUpdateStart); };
    updateBar->container->setVisibility(false);
}

// Makes the slider for one binding and links the two. Default, minimum and maximum are read once,
// here, so a binding replaced later changes where values go but not the slider's range. A missing
// binding or a limit that is not a number throws.
std::shared_ptr<ui::Slider> UI::buildSlider(const char* name, const std::string& label,
                                            const std::shared_ptr<gfx::Texture>& icon) {
    const auto found = valControls.find(name);
    if (found == valControls.end()) {
        throw std::invalid_argument(std::string("No slider binding named ") + name);
    }
    ShaderValControl& binding = found->second;
    const float defaultValue = requiredNumber(binding.uiData->defaultValue, binding.name, "default");
    const float minValue = requiredNumber(binding.uiData->min, binding.name, "minimum");
    const float maxValue = requiredNumber(binding.uiData->max, binding.name, "maximum");
    auto slider = std::make_shared<ui::Slider>(label, icon, minValue, maxValue, defaultValue);
    // Moved before onValueChanged is assigned, so showing the current value does not write it back
    // to the target. A value that is not a number leaves the slider at its start.
    if (const auto current = boundValue(binding)) {
        slider->slider->setValue(*current);
    }
    // The entry's address is stable, and replacing the binding later replaces it in place.
    ShaderValControl* target = &binding;
    // The lambda holds only the address of the entry and reads value and target at each change, so
    // a replaced binding takes effect at once. The entry must not be erased from valControls, or
    // the pointer dangles.
    slider->onValueChanged = [target](float v) {
        *target->value = v;
        // push gets no value passed, so the new one is stored before it.
        if (target->isGlobalUniform) {
            static_cast<gfx::fx::GlobalUniform*>(target->target)->push();
        }
    };
    // sliders serves lookups by name; boundSliders pairs slider and binding so that each frame can
    // go through them without one.
    sliders.insert_or_assign(binding.name, slider);
    boundSliders.emplace_back(target, slider);
    return slider;
}

std::optional<float> UI::boundValue(const ShaderValControl& binding) {
    if (const auto number = gfx::shader::numericAs<float>(*binding.value)) {
        return number;
    }
    // insert reports true only for a name not yet in the set, which limits the warning to one per
    // binding although updateValues may come here many times.
    if (nonNumericLogged.insert(binding.name).second) {
        logger::log(Level::warn, kUiLogCategory, "The value of {} is not a number; its slider stays where it is",
                    binding.name);
    }
    return std::nullopt;
}

void UI::updateValues() {
    for (const auto& [name, binding] : valControls) {
        const auto slider = sliders.find(name);
        // A binding can lack a slider, for example Far Blur when depth of field is not supported.
        // The null test covers an empty pointer that operator[] leaves behind for an unknown key.
        if (slider == sliders.end() || !slider->second) {
            continue;
        }
        if (const auto current = boundValue(binding)) {
            slider->second->slider->setValue(*current);
        }
    }
}

// Silent for a value that is not a number: boundValue has said so when the slider was made.
void UI::followBoundValues() {
    // followValue returns at once for an unchanged value, so running this each frame neither ends
    // the display of the default nor touches lastUserValue.
    for (const auto& [binding, slider] : boundSliders) {
        if (const auto current = gfx::shader::numericAs<float>(*binding->value)) {
            slider->followValue(*current);
        }
    }
}

void UI::addValControl(ShaderValControl binding) {
    // The name is copied first because the binding itself is moved into the map and keeps its own
    // name there. A known name has its entry overwritten in place, which keeps the pointers in
    // boundSliders valid; a new one gets no slider.
    auto name = binding.name;
    valControls.insert_or_assign(std::move(name), std::move(binding));
}

std::shared_ptr<ui::Slider>& UI::getFoVSlider() {
    return sliders[kFieldOfView];
}

// The root fills the window; the overlay's own scale is the root's, so the layout scale is 1.
void UI::draw(const gfx::RenderParams& params) {
    followBoundValues();
    const auto width = static_cast<float>(params.frameVariables->windowWidth);
    const auto height = static_cast<float>(params.frameVariables->windowHeight);
    root->layout(kwui::Constraints{width, height, width, height}, 1.0f);
    root->draw(position, params);
}

kwui::HandleResult UI::onMousePosition(float x, float y) {
    return root->mousePositionChanged(x, y);
}

kwui::HandleResult UI::onLeftMouse(float x, float y, kwui::MouseBtnState state) {
    return root->leftMouseButtonChanged(x, y, state);
}

kwui::HandleResult UI::onRightMouse(float x, float y, kwui::MouseBtnState state) {
    return root->rightMouseButtonChanged(x, y, state);
}

kwui::HandleResult UI::onWheel(float x, float y, int wheel, int clicks) {
    return root->mouseWheelChanged(x, y, wheel, clicks);
}

kwui::HandleResult UI::onKeyboardEvent(char key, int flags) {
    return root->keyboardEvent(key, flags);
}

bool UI::wantsKeyboard() const {
    return root->wantsKeyboard();
}

void UI::onOverlayHidden() {
    // leaveNameEntry keeps the typed text and saves nothing. The focus is then taken from the
    // whole tree, since another widget may hold it.
    if (presetBar->saveMode) {
        presetBar->leaveNameEntry();
    }
    root->loseKeyboardFocus();
}

void UI::setPresetOptions(const std::vector<std::string>& names) {
    // Returning early keeps the old names and selection. The flag is never reset, so the warning
    // appears once in the object's life however often an empty list comes.
    if (names.empty()) {
        if (!emptyPresetListLogged) {
            emptyPresetListLogged = true;
            logger::log(Level::warn, kUiLogCategory, "No preset names to show; the preset selector keeps its list");
        }
        return;
    }
    ui::component::HorizontalSelector& selector = *presetBar->presetSelector;
    selector.options = names;
    // The index is kept if the new list reaches that far: index 2 stays with three names, index 4
    // falls back to 0. select is called even for an unchanged index, because another name may now
    // stand there.
    const bool stillThere =
        selector.selectedIndex >= 0 && static_cast<std::size_t>(selector.selectedIndex) < selector.options.size();
    selector.select(stillThere ? selector.selectedIndex : 0);
}

void UI::setPresetSelection(std::uint64_t index) {
    ui::component::HorizontalSelector& selector = *presetBar->presetSelector;
    // Compared before the cast to int, so a large index cannot wrap into a valid one: with three
    // names, 2 selects the third and 3 selects the first.
    selector.select(index < selector.options.size() ? static_cast<int>(index) : 0);
}

void UI::setUpdateBarVisibility(bool visible) {
    updateBar->container->setVisibility(visible);
}

} // namespace korvid
