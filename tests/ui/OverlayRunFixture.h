#pragma once

#include "OverlayLayout.h"
#include "fixtures/Picture.h"
#include "fixtures/PresetDocument.h"
#include "fixtures/SimhostRun.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvid::test {

// A scenario for the simhost program, written in frame pixels and sent in boxels of the run's UI
// scale. Every button event comes after a move to its place, as in the simulator.
class SimhostScenario {
public:
    // `desktop` is the global desktop's lower left corner in boxels (simhost's --desktop-origin).
    explicit SimhostScenario(int uiScale = 1, Pixel desktop = {0, 0}) : uiScale(uiScale), desktop(desktop) {}

    SimhostScenario& frames(int count) {
        framesDrawn += count;
        return line("frames " + std::to_string(count));
    }
    SimhostScenario& command(const std::string& name) { return line("command " + name); }
    SimhostScenario& moveTo(Pixel at) { return line("mouse move " + boxels(at)); }
    SimhostScenario& press(Pixel at) { return moveTo(at).line("mouse down " + boxels(at)); }
    SimhostScenario& release(Pixel at) { return moveTo(at).line("mouse up " + boxels(at)); }
    SimhostScenario& click(Pixel at) { return moveTo(at).line("click " + boxels(at)); }
    // Each character as its code, so spaces and '#' survive the scenario's syntax.
    SimhostScenario& type(const std::string& text) {
        for (const char character : text) {
            line("key " + std::to_string(static_cast<unsigned char>(character)));
        }
        return *this;
    }
    // Ctrl+V, down and up, as the simulator sends it.
    SimhostScenario& paste() { return line("key 22 12 86").line("key 22 20 86"); }
    // The same as NUL with only the virtual key of V, a form a control combination may take.
    SimhostScenario& pasteAsNul() { return line("key 00 12 86").line("key 00 20 86"); }
    SimhostScenario& screenshot(const std::filesystem::path& file) { return line("screenshot " + Utf8Text(file)); }
    SimhostScenario& report(const std::filesystem::path& file) { return line("report " + Utf8Text(file)); }
    SimhostScenario& line(const std::string& step) {
        text << step << '\n';
        return *this;
    }

    std::string steps() const { return text.str(); }
    // The frames drawn so far: the running time, which the film grain follows, is their count.
    int frameCount() const { return framesDrawn; }

private:
    std::string boxels(Pixel at) const {
        return std::to_string(desktop.x + at.x / uiScale) + " " + std::to_string(desktop.y + at.y / uiScale);
    }

    int uiScale;
    Pixel desktop;
    int framesDrawn = 0;
    std::ostringstream text;
};

// The preset bar's steps, with the overlay where it starts.
namespace preset_bar {
// Away from every control, so no hover colour differs between runs.
inline constexpr Pixel kNowhere{900, 300};

// Shows the overlay and opens its preset panel after the first frame, which applies the
// last-used preset. A click finds the widgets where the last drawn frame laid them out.
inline SimhostScenario withPresetPanelOpen() {
    SimhostScenario scenario;
    scenario.frames(1).command("Korvid/overlay").frames(1).click(OverlayLayout{}.toggle(OverlayLayout::presets)).frames(1);
    return scenario;
}

// Shows the name entry and gives the field the keyboard.
inline SimhostScenario withNameEntryFocused() {
    SimhostScenario scenario = withPresetPanelOpen();
    scenario.click(OverlayLayout{}.save()).frames(1).click(OverlayLayout{}.nameField()).frames(1);
    return scenario;
}

// Confirms and moves the pointer off the controls before the frame is taken.
inline void confirmAndTake(SimhostScenario& scenario, const std::filesystem::path& file) {
    scenario.click(OverlayLayout{}.confirmSave()).moveTo(kNowhere).frames(1).screenshot(file);
}
} // namespace preset_bar

// A simulator root of a test's own, with a plug-in folder of its own: the tests' build of the
// plug-in beside the built-in presets the test gives it.
struct OverlayRoot {
    std::filesystem::path folder;

    static OverlayRoot fresh(const std::string& name) {
        OverlayRoot root{freshFolder("overlay-" + name)};
        std::filesystem::create_directories(root.pluginSource() / kPluginPlatformFolder);
        std::filesystem::create_directories(root.pluginSource() / "presets");
        std::filesystem::copy_file(SimhostRun::pluginBinary(), root.plugin());
        return root;
    }

    std::filesystem::path pluginSource() const { return folder / "plugin/Korvid"; }
    std::filesystem::path plugin() const { return pluginSource() / kPluginPlatformFolder / "Korvid.xpl"; }
    std::filesystem::path sim() const { return folder / "sim"; }
    std::filesystem::path customPresets() const { return sim() / "Output/preferences/Korvid/presets"; }
    std::filesystem::path shot(const std::string& name) const { return folder / "shots" / name; }

    void write(const std::filesystem::path& file, const std::string& text) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void addBuiltInPreset(const std::string& name, const nlohmann::json& preset) const {
        write(pluginSource() / "presets" / (name + ".kvd.json"), preset.dump());
    }
    void setLastUsed(const nlohmann::json& preset) const { write(pluginSource() / "last.kvd.json", preset.dump()); }
    void setQuickPreset(const std::string& name) const {
        write(sim() / "Output/preferences/Korvid/quick_presets.json", nlohmann::json::array({{{"name", name}}}).dump());
    }

    SimhostRun run(const SimhostScenario& scenario, std::vector<std::string> arguments = {}) const {
        return run(scenario.steps(), std::move(arguments));
    }
    SimhostRun run(const std::string& steps, std::vector<std::string> arguments = {}) const {
        std::filesystem::create_directories(folder / "shots");
        write(folder / "scenario.txt", steps);
        arguments.insert(arguments.begin(), {"--plugin", Utf8Text(plugin())});
        arguments.push_back(Utf8Text(folder / "scenario.txt"));
        return SimhostRun::run(sim(), arguments);
    }

    // The simulator's own frame: the same scene with no plug-in loaded.
    Picture sceneWithoutPlugin(const std::vector<std::string>& arguments = {}) const {
        write(folder / "bare.txt", "frames 2\nscreenshot " + Utf8Text(shot("bare.png")) + "\n");
        std::vector<std::string> bare = arguments;
        bare.push_back(Utf8Text(folder / "bare.txt"));
        std::filesystem::create_directories(folder / "shots");
        SimhostRun::run(folder / "bare-sim", bare);
        return Picture::load(shot("bare.png"));
    }

    nlohmann::json read(const std::filesystem::path& file) const {
        std::ifstream in(file);
        return nlohmann::json::parse(in, nullptr, false);
    }
};

// Saves a picture a run took under the build folder's "screenshots", for a person to look at.
inline void keepScreenshot(const std::filesystem::path& taken, const std::string& name) {
    const auto folder = std::filesystem::path(KORVID_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(taken, folder / name, std::filesystem::copy_options::overwrite_existing);
}

} // namespace korvid::test
