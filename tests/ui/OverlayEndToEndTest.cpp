// The overlay through the real plug-in, run by the simhost program: showing and hiding it, where
// the pointer's buttons go, its sliders, the field of view and the keyboard.
#include "OverlayLayout.h"
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvid::test::OverlayLayout;
using korvid::test::Picture;
using korvid::test::Pixel;
using korvid::test::PixelRect;
using korvid::test::Rgb;
using korvid::test::SimhostRun;
using nlohmann::json;

namespace {

constexpr const char* kFieldOfView = "sim/graphics/view/field_of_view_deg";
constexpr const char* kToggleCommand = "command Korvid/overlay";
constexpr const char* kToggleMenu = "menu Korvid > Show/hide overlay";

// simhost's default frame, 1280 x 800.
constexpr OverlayLayout kLayout;

// A simhost scenario written step by step; a user's action is followed by a frame, as the
// simulator draws between them. Places are given in frame pixels and written in boxels.
class Script {
public:
    explicit Script(int uiScale = 1) : uiScale(uiScale) {}

    Script& step(const std::string& line) {
        lines.push_back(line);
        return *this;
    }
    // The scenario line of the step written last, as simhost's report counts them.
    int lastLine() const { return static_cast<int>(lines.size()); }

    Script& frames(int count) { return step("frames " + std::to_string(count)); }
    // A pointer step such as "click" or "rmouse down" at a place.
    Script& pointer(const std::string& verb, Pixel at) { return step(verb + " " + coordinates(at)); }
    Script& moveTo(Pixel at) { return pointer("mouse move", at); }
    Script& click(Pixel at) { return moveTo(at).pointer("click", at).frames(1); }
    // Presses, moves once to `to` with the button held and releases there.
    Script& drag(Pixel from, Pixel to) {
        moveTo(from).pointer("mouse down", from).pointer("mouse drag", to);
        return pointer("mouse up", to).frames(1);
    }
    Script& type(const std::string& keys) {
        for (char key : keys) {
            step(std::string("key ") + key);
        }
        return *this;
    }
    Script& screenshot(const fs::path& file) { return step("screenshot " + file.string()); }
    Script& report(const fs::path& file) { return step("report " + file.string()); }

    int scale() const { return uiScale; }

    std::string text() const {
        std::string all;
        for (const auto& line : lines) {
            all += line + '\n';
        }
        return all;
    }

private:
    std::string coordinates(Pixel at) const {
        return std::to_string(at.x / uiScale) + " " + std::to_string(at.y / uiScale);
    }

    int uiScale;
    std::vector<std::string> lines;
};

// A simulator root of the test's own whose last-used preset decides the look.
struct OverlayRoot {
    fs::path folder;

    explicit OverlayRoot(const std::string& name) : folder(korvid::test::freshFolder("overlay-e2e-" + name)) {}

    fs::path plugin() const { return folder / "Resources/plugins/Korvid"; }
    fs::path userPresets() const { return folder / "Output/preferences/Korvid/presets"; }
    fs::path file(const std::string& name) const { return folder / name; }

    void useLastPreset(const json& preset) const {
        fs::create_directories(plugin());
        std::ofstream(plugin() / "last.kvd.json") << preset.dump();
    }

    json lastPreset() const { return read(plugin() / "last.kvd.json"); }

    static json read(const fs::path& file) {
        std::ifstream in(file);
        return json::parse(in, nullptr, false);
    }

    // `more` goes before the scenario, e.g. "--size", "640x400".
    SimhostRun run(const Script& script, const std::vector<std::string>& more = {}) const {
        std::ofstream(folder / "scenario.txt") << script.text();
        std::vector<std::string> arguments = {"--plugin",   SimhostRun::pluginBinary().string(), "--frames", "1",
                                              "--ui-scale", std::to_string(script.scale())};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back((folder / "scenario.txt").string());
        return SimhostRun::run(folder, arguments);
    }
};

// A preset with one effect active, holding the given values of one section ("uniforms" or "vars").
json onlyEffect(const std::string& effect, const std::string& section = {}, const json& values = json::object()) {
    json preset = {{effect, {{"active", true}}}};
    for (const auto& [name, value] : values.items()) {
        preset[effect][section][name] = {{"type", "float32"}, {"value", value}};
    }
    return preset;
}

// Sepia alone: a processed frame that does not change from frame to frame.
json steadyLook() {
    return onlyEffect("Sepia", "uniforms", {{"uIntensity", 0.6}});
}

int pluginId(const SimhostRun& run) {
    return run.report["plugins"][0]["id"].get<int>();
}

// The report's window owned by the plug-in in the flight-overlay layer without decoration.
json overlayWindowIn(const json& report, int owner) {
    for (const auto& window : report.value("windows", json::array())) {
        if (window["owner"] == owner && window["layer"] == 0 && window["decoration"] == 0) {
            return window;
        }
    }
    return {};
}

bool near(const Rgb& colour, const Rgb& expected) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
        if (std::abs(int(colour[channel]) - int(expected[channel])) > 2) {
            return false;
        }
    }
    return true;
}

void saveForReadme(const fs::path& screenshot, const std::string& name) {
    const auto folder = fs::path(KORVID_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    fs::copy_file(screenshot, folder / name, fs::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

struct ToggleCase {
    const char* name;
    const char* toggle;
};

void PrintTo(const ToggleCase& param, std::ostream* out) {
    *out << param.name;
}

class OverlayToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(OverlayToggle, ShowsTheMainBarAloneTopLeftAndHidingRestoresTheFrameBitForBit) {
    const OverlayRoot root(GetParam().name);
    root.useLastPreset(steadyLook());
    Script script;
    script.frames(2).screenshot(root.file("hidden.png"));
    script.step(GetParam().toggle).frames(1).screenshot(root.file("shown.png"));
    script.step(GetParam().toggle).frames(1).screenshot(root.file("restored.png"));
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);

    const auto hidden = Picture::load(root.file("hidden.png"));
    const auto shown = Picture::load(root.file("shown.png"));
    const auto restored = Picture::load(root.file("restored.png"));
    ASSERT_FALSE(hidden.empty());
    ASSERT_EQ(shown.rgb.size(), hidden.rgb.size());
    EXPECT_EQ(shown.differingOutside(hidden, kLayout.overlayWithRows(0)), 0u);
    EXPECT_EQ(shown.at(kLayout.mainBarFreeArea().x, kLayout.mainBarFreeArea().y), (Rgb{33, 33, 33}));
    EXPECT_TRUE(near(shown.at(kLayout.closeCircle().x, kLayout.closeCircle().y), Rgb{255, 96, 89}));
    // Just outside the bar's left and lower edges the view shows through.
    const PixelRect bar = kLayout.mainBar();
    EXPECT_EQ(shown.at(bar.x - 4, bar.y + 20), hidden.at(bar.x - 4, bar.y + 20));
    EXPECT_EQ(shown.at(bar.x + 300, bar.y - 4), hidden.at(bar.x + 300, bar.y - 4));
    EXPECT_TRUE(restored.rgb == hidden.rgb);
    if (GetParam().toggle == std::string(kToggleCommand)) {
        saveForReadme(root.file("shown.png"), "overlay_main_bar_scale_1.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OverlayToggle,
                         ::testing::Values(ToggleCase{"Command", kToggleCommand}, ToggleCase{"Menu", kToggleMenu}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Where the buttons go

struct RoutingCase {
    const char* name;
    bool shown;
    bool rightButton;
    Pixel at;
    const char* takenBy;
};

void PrintTo(const RoutingCase& param, std::ostream* out) {
    *out << param.name;
}

class OverlayRouting : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(OverlayRouting, EachButtonEventGoesToTheOverlayOrTheSimulator) {
    const auto& param = GetParam();
    const OverlayRoot root(std::string("routing-") + param.name);
    root.useLastPreset(steadyLook());
    Script script;
    script.frames(1);
    if (param.shown) {
        script.step(kToggleCommand).frames(1);
    }
    script.moveTo(param.at).pointer(param.rightButton ? "rclick" : "click", param.at);
    const int clickLine = script.lastLine();
    script.frames(1);
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);

    std::vector<json> events;
    for (const auto& event : run.report["mouseEvents"]) {
        if (event["step"] == clickLine) {
            events.push_back(event);
        }
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["status"], "down");
    EXPECT_EQ(events[1]["status"], "up");
    for (const auto& event : events) {
        EXPECT_EQ(event["button"], param.rightButton ? "right" : "left");
        EXPECT_EQ(event["takenBy"], std::string(param.takenBy)) << event.dump();
        EXPECT_EQ(event["owner"], param.takenBy == std::string("window") ? pluginId(run) : 0) << event.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, OverlayRouting,
    ::testing::Values(RoutingCase{"HiddenLeftOnEmptySpace", false, false, {900, 300}, "simulator"},
                      RoutingCase{"HiddenLeftWhereTheBarWouldBe", false, false, kLayout.mainBarFreeArea(), "simulator"},
                      RoutingCase{"HiddenRightOnEmptySpace", false, true, {900, 300}, "simulator"},
                      // Outside every bar, either button's click is the simulator's.
                      RoutingCase{"ShownLeftOnEmptySpace", true, false, {900, 300}, "simulator"},
                      RoutingCase{"ShownLeftOnTheBar", true, false, kLayout.mainBarFreeArea(), "window"},
                      RoutingCase{"ShownLeftOnTheTitle", true, false, kLayout.mainBar().at(50), "window"},
                      RoutingCase{"ShownRightOnEmptySpace", true, true, {900, 300}, "simulator"},
                      RoutingCase{"ShownRightOnTheBar", true, true, kLayout.mainBarFreeArea(), "window"}),
    [](const auto& info) { return std::string(info.param.name); });

// A gesture the overlay took and that ends while it is hidden: its release must still end it,
// or the pressed widget follows the pointer once the overlay is shown again.
struct HiddenReleaseCase {
    const char* name;
    const char* button;
    Pixel at;
};

void PrintTo(const HiddenReleaseCase& param, std::ostream* out) {
    *out << param.name;
}

class OverlayHiddenRelease : public ::testing::TestWithParam<HiddenReleaseCase> {};

TEST_P(OverlayHiddenRelease, LeavesNothingThatFollowsThePointerOnceShownAgain) {
    const auto& param = GetParam();
    const OverlayRoot root(std::string("hidden-release-") + param.name);
    root.useLastPreset(onlyEffect("Saturation"));
    const Pixel away{900, 300};
    Script script;
    script.frames(1).step(kToggleCommand).frames(1).click(kLayout.toggle(OverlayLayout::colors));
    script.moveTo(away).frames(1).screenshot(root.file("before.png"));
    script.moveTo(param.at).pointer(std::string(param.button) + " down", param.at);
    script.step(kToggleCommand).frames(1).pointer(std::string(param.button) + " up", param.at).frames(1);
    script.step(kToggleCommand).frames(1).moveTo({100, 300}).frames(1).moveTo(away).frames(1);
    script.screenshot(root.file("after.png"));
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);

    const auto before = Picture::load(root.file("before.png"));
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(Picture::load(root.file("after.png")).rgb == before.rgb);
    EXPECT_DOUBLE_EQ(root.lastPreset()["Saturation"]["uniforms"]["uAdjustment"]["value"].get<double>(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Gestures, OverlayHiddenRelease,
                         ::testing::Values(HiddenReleaseCase{"SliderKnob", "mouse", kLayout.sliderTrackMiddle(5)},
                                           HiddenReleaseCase{"MainBarRightDrag", "rmouse", kLayout.mainBarFreeArea()}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sliders bound to effect values

struct SliderCase {
    const char* label;
    const char* effect;
    const char* section;
    const char* value;
    // The row in the colours panel.
    int row;
    double minimum;
    int uiScale;
    const char* name;
};

void PrintTo(const SliderCase& param, std::ostream* out) {
    *out << param.name;
}

class OverlaySlider : public ::testing::TestWithParam<SliderCase> {
protected:
    static constexpr int kColourRows = 6;

    // The frame of a run whose preset puts the value at its minimum, the overlay hidden.
    Picture frameAtMinimum() const {
        const auto& param = GetParam();
        const OverlayRoot root(std::string("slider-minimum-") + param.name);
        root.useLastPreset(onlyEffect(param.effect, param.section, {{param.value, param.minimum}}));
        const auto run = root.run(Script(param.uiScale).frames(2).screenshot(root.file("minimum.png")));
        EXPECT_EQ(run.exitCode, 0);
        return Picture::load(root.file("minimum.png"));
    }
};

TEST_P(OverlaySlider, DraggingPastTheLeftEndGivesThePresetMinimumsFrameAndTheNameComparesWithTheDefault) {
    const auto& param = GetParam();
    const OverlayRoot root(std::string("slider-") + param.name);
    root.useLastPreset(onlyEffect(param.effect));
    Script script(param.uiScale);
    script.frames(2).screenshot(root.file("default.png"));
    script.step(kToggleCommand).frames(1).click(kLayout.toggle(OverlayLayout::colors));
    script.drag(kLayout.sliderTrackMiddle(param.row), kLayout.leftOfSlider(param.row));
    script.frames(1).screenshot(root.file("dragged.png"));
    script.click(kLayout.sliderName(param.row)).screenshot(root.file("name-once.png"));
    script.click(kLayout.sliderName(param.row)).screenshot(root.file("name-twice.png"));
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);

    const auto atDefault = Picture::load(root.file("default.png"));
    const auto atMinimum = frameAtMinimum();
    ASSERT_FALSE(atDefault.empty());
    ASSERT_EQ(atMinimum.rgb.size(), atDefault.rgb.size());
    const auto overlay = kLayout.overlayWithRows(kColourRows, OverlayLayout::kSliderRowWidth);
    // Otherwise the comparisons below could not tell the two values apart.
    ASSERT_GT(atMinimum.differingOutside(atDefault, overlay), atDefault.rgb.size() / 3 / 4);

    EXPECT_EQ(Picture::load(root.file("dragged.png")).differingOutside(atMinimum, overlay), 0u);
    EXPECT_EQ(Picture::load(root.file("name-once.png")).differingOutside(atDefault, overlay), 0u);
    EXPECT_EQ(Picture::load(root.file("name-twice.png")).differingOutside(atMinimum, overlay), 0u);
    // What the plug-in keeps at disable is the dragged value.
    const json last = root.lastPreset();
    EXPECT_DOUBLE_EQ(last[param.effect][param.section][param.value]["value"].get<double>(), param.minimum);
}

// At two pixels per boxel the overlay keeps its size in pixels; the pointer's boxels are converted.
INSTANTIATE_TEST_SUITE_P(Colours, OverlaySlider,
                         ::testing::Values(SliderCase{"Saturation", "Saturation", "uniforms", "uAdjustment", 5, 0.0, 1,
                                                      "Saturation"},
                                           SliderCase{"Lift", "Lift, Gamma & Gain", "vars", "Lift", 1, 0.0, 1, "Lift"},
                                           SliderCase{"Saturation", "Saturation", "uniforms", "uAdjustment", 5, 0.0, 2,
                                                      "SaturationAtUiScale2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Every slider's binding

// The values a run's disable kept, by effect, section and name.
std::map<std::string, json> keptValues(const json& preset) {
    std::map<std::string, json> values;
    for (const auto& [effect, entry] : preset.items()) {
        for (const char* section : {"uniforms", "vars"}) {
            const json sectionValues = entry.value(section, json::object());
            for (const auto& [name, value] : sectionValues.items()) {
                values[effect + " / " + section + " / " + name] = value["value"];
            }
        }
    }
    return values;
}

struct BindingCase {
    const char* label;
    OverlayLayout::Toggle panel;
    int row;
    bool manualFocus;
    // Its own values as "effect / section / name", in byte order: a lift, gamma or gain
    // variable drives its effect's per-channel uniform too.
    std::vector<std::string> targets;
};

void PrintTo(const BindingCase& param, std::ostream* out) {
    *out << param.label;
}

// The values a drag reaches do not depend on the frame's size, and a quarter of the default one
// still holds every panel: each frame of the default look, and of the depth of field once its
// panel is open, costs the software renderer a quarter as much.
constexpr OverlayLayout kBindingLayout{400};
const std::vector<std::string> kBindingSize = {"--size", "640x400"};

// The depth-of-field bar's focus-mode selector, as wide as the preset selector, starts at 216.
constexpr Pixel kNextFocusMode = kBindingLayout.panelRow(0).at(216 + 230);

// Opens the row's panel (in manual focus for the lens sliders) and, when `drag`, drags its
// slider to the right end; the default look, nothing else changed.
SimhostRun runPanel(const BindingCase& binding, const OverlayRoot& root, bool drag) {
    Script script;
    script.frames(1).step(kToggleCommand).frames(1).click(kBindingLayout.toggle(binding.panel));
    if (binding.manualFocus) {
        script.click(kNextFocusMode);
    }
    if (drag) {
        script.drag(kBindingLayout.sliderTrackMiddle(binding.row), kBindingLayout.rightOfSlider(binding.row));
    }
    return root.run(script.frames(1), kBindingSize);
}

class OverlayBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(OverlayBinding, EachSlidersDragReachesItsOwnValueAndNoOther) {
    const auto& binding = GetParam();
    const OverlayRoot dragged(std::string("binding-") + binding.label);
    const OverlayRoot untouched(std::string("binding-untouched-") + binding.label);
    auto reference = std::async(std::launch::async, [&] { return runPanel(binding, untouched, false); });
    ASSERT_EQ(runPanel(binding, dragged, true).exitCode, 0);
    ASSERT_EQ(reference.get().exitCode, 0);

    const auto before = keptValues(untouched.lastPreset());
    const auto after = keptValues(dragged.lastPreset());
    ASSERT_FALSE(before.empty());
    std::vector<std::string> changed;
    for (const auto& [name, value] : after) {
        if (!before.contains(name) || before.at(name) != value) {
            changed.push_back(name);
        }
    }
    EXPECT_EQ(changed, binding.targets);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OverlayBinding,
    ::testing::Values(
        BindingCase{"Contrast", OverlayLayout::colors, 0, false, {"Contrast [Curves] / uniforms / uContrast"}},
        BindingCase{"Lift",
                    OverlayLayout::colors,
                    1,
                    false,
                    {"Lift, Gamma & Gain / uniforms / uRGB_Lift", "Lift, Gamma & Gain / vars / Lift"}},
        BindingCase{"Gamma",
                    OverlayLayout::colors,
                    2,
                    false,
                    {"Lift, Gamma & Gain / uniforms / uRGB_Gamma", "Lift, Gamma & Gain / vars / Gamma"}},
        BindingCase{"Gain",
                    OverlayLayout::colors,
                    3,
                    false,
                    {"Lift, Gamma & Gain / uniforms / uRGB_Gain", "Lift, Gamma & Gain / vars / Gain"}},
        BindingCase{"Temperature", OverlayLayout::colors, 4, false, {"Color Temp / uniforms / uTemp"}},
        BindingCase{"Saturation", OverlayLayout::colors, 5, false, {"Saturation / uniforms / uAdjustment"}},
        BindingCase{"Sepia", OverlayLayout::effects, 0, false, {"Sepia / uniforms / uIntensity"}},
        BindingCase{"FilmGrain", OverlayLayout::effects, 1, false, {"Film Grain / uniforms / uIntensity"}},
        BindingCase{"Vignette", OverlayLayout::effects, 2, false, {"Vignette / uniforms / uIntensity"}},
        BindingCase{"Sharpening", OverlayLayout::effects, 3, false, {"Sharpen / uniforms / uStrength"}},
        BindingCase{"FarBlur", OverlayLayout::depthOfField, 1, false, {"Depth of Field / uniforms / uFarPlaneMaxBlur"}},
        BindingCase{
            "NearBlur", OverlayLayout::depthOfField, 2, false, {"Depth of Field / uniforms / uNearPlaneMaxBlur"}},
        BindingCase{"FocalLength", OverlayLayout::depthOfField, 3, true, {"Depth of Field / uniforms / uFocalLength"}},
        BindingCase{"LensSpeed", OverlayLayout::depthOfField, 4, true, {"Depth of Field / uniforms / uFNumber"}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Field of view

TEST(OverlayFieldOfView, TheKnobAtTheRightEndWritesTenAndClosingThePanelRestoresTheEarlierValue) {
    const OverlayRoot root("field-of-view");
    root.useLastPreset(steadyLook());
    Script script;
    script.frames(1).step(std::string("set ") + kFieldOfView + " 75");
    script.step(kToggleCommand)
        .frames(1)
        .click(kLayout.toggle(OverlayLayout::fieldOfView))
        .report(root.file("opened.json"));
    script.drag(kLayout.sliderTrackMiddle(0), kLayout.rightOfSlider(0)).report(root.file("dragged.json"));
    script.click(kLayout.toggle(OverlayLayout::fieldOfView)).report(root.file("closed.json"));
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);

    const auto written = [&](const std::string& report) {
        return OverlayRoot::read(root.file(report))["datarefWrites"].value(kFieldOfView, -1.0);
    };
    // Opening sets the slider to the simulator's value, which writes the same value back.
    EXPECT_FLOAT_EQ(written("opened.json"), 75.0);
    EXPECT_FLOAT_EQ(written("dragged.json"), 10.0);
    EXPECT_FLOAT_EQ(written("closed.json"), 75.0);
    // The knob held the keyboard for its drag only.
    const json window = overlayWindowIn(OverlayRoot::read(root.file("dragged.json")), pluginId(run));
    ASSERT_TRUE(window.is_object());
    EXPECT_FALSE(window["keyboardFocus"].get<bool>());
}

// ---------------------------------------------------------------------------------------------
// Keyboard

TEST(OverlayKeyboard, TheNameFieldTakesTheKeyboardForTypedKeysAndHidingFromTheMenuGivesItBack) {
    const OverlayRoot root("keyboard");
    root.useLastPreset(steadyLook());
    Script script;
    script.frames(1).step(kToggleCommand).frames(1).click(kLayout.toggle(OverlayLayout::presets));
    script.click(kLayout.save()).click(kLayout.nameField()).report(root.file("focused.json"));
    const int typedFrom = script.lastLine() + 1;
    script.type("Dusk");
    const int typedTo = script.lastLine();
    script.frames(1).click(kLayout.confirmSave());
    script.click(kLayout.save()).click(kLayout.nameField()).report(root.file("refocused.json"));
    script.step(kToggleMenu).frames(1).report(root.file("hidden.json"));
    script.type("q");
    const int afterHiding = script.lastLine();
    script.frames(1);
    const auto run = root.run(script);
    ASSERT_EQ(run.exitCode, 0);
    const int owner = pluginId(run);

    for (const char* report : {"focused.json", "refocused.json"}) {
        const json window = overlayWindowIn(OverlayRoot::read(root.file(report)), owner);
        ASSERT_TRUE(window.is_object()) << report;
        EXPECT_TRUE(window["keyboardFocus"].get<bool>()) << report;
    }
    // The typed keys reached the field: none went unclaimed, and the confirmed name was saved.
    for (const auto& key : run.report["unclaimedKeys"]) {
        EXPECT_FALSE(key["step"] >= typedFrom && key["step"] <= typedTo) << key.dump();
    }
    EXPECT_TRUE(fs::is_regular_file(root.userPresets() / "Dusk.kvd.json"));

    const json hidden = OverlayRoot::read(root.file("hidden.json"));
    ASSERT_FALSE(hidden["windows"].empty());
    for (const auto& window : hidden["windows"]) {
        EXPECT_FALSE(window["keyboardFocus"].get<bool>()) << window.dump();
    }
    // Both the press and the release of the next key find no window.
    const auto& unclaimed = run.report["unclaimedKeys"];
    EXPECT_EQ(std::count_if(unclaimed.begin(), unclaimed.end(),
                            [&](const json& key) { return key["step"] == afterHiding && key["key"] == 'q'; }),
              2);
}

} // namespace
