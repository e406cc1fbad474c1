// The controller inside the real plug-in, run by the simhost program: the files it reads at enable
// and writes at disable, the presets it applies and the picture it leaves.
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using korvid::test::SimhostRun;
using nlohmann::json;

namespace {

const std::set<std::string> kDefaultActive = {"Color Temp", "Contrast [Curves]", "Film Grain", "Lift, Gamma & Gain",
                                              "Saturation", "Sepia",      "Sharpen",           "Vignette"};

struct Root {
    fs::path folder;

    fs::path prefs() const { return folder / "Output/preferences/Korvid"; }
    fs::path plugin() const { return folder / "Resources/plugins/Korvid"; }

    void write(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    json read(const fs::path& file) const {
        std::ifstream in(file);
        return json::parse(in, nullptr, false);
    }

    SimhostRun run(std::vector<std::string> arguments, const std::string& scenario = {}) const {
        arguments.insert(arguments.begin(), {"--plugin", SimhostRun::pluginBinary().string()});
        if (!scenario.empty()) {
            write(folder / "scenario.txt", scenario);
            arguments.push_back((folder / "scenario.txt").string());
        }
        return SimhostRun::run(folder, arguments);
    }
};

Root freshRoot(const std::string& name) {
    return {korvid::test::freshFolder("controller-" + name)};
}

std::set<std::string> activeEffects(const json& preset) {
    std::set<std::string> active;
    for (const auto& [name, entry] : preset.items()) {
        if (entry.value("active", false)) {
            active.insert(name);
        }
    }
    return active;
}

bool logHas(const SimhostRun& run, const std::string& text) {
    const auto lines = run.logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> hiddenFilesBelow(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with('.')) {
            hidden.push_back(entry.path().string());
        }
    }
    return hidden;
}

// A preset document with only these effects active and the given float uniforms.
json presetWith(const std::map<std::string, std::map<std::string, json>>& uniforms) {
    json preset = json::object();
    for (const auto& [effect, values] : uniforms) {
        preset[effect]["active"] = true;
        for (const auto& [name, value] : values) {
            preset[effect]["uniforms"][name] = {{"type", "float32"}, {"value", value}};
        }
    }
    return preset;
}

TEST(Controller, FirstStartThenDisableWritesSettingsLastPresetAndQuickPresets) {
    const auto root = freshRoot("first-start");
    const auto run = root.run({"--frames", "2"});
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_EQ(root.read(root.prefs() / "config.json"), json({{"usePostWindowCallback", false}}));
    const json last = root.read(root.plugin() / "last.kvd.json");
    EXPECT_EQ(last.size(), 9u);
    EXPECT_FALSE(last["Depth of Field"]["active"].get<bool>());
    EXPECT_EQ(activeEffects(last), kDefaultActive);
    const json slots = root.read(root.prefs() / "quick_presets.json");
    ASSERT_TRUE(slots.is_array());
    EXPECT_EQ(slots.size(), 20u);
    for (const auto& slot : slots) {
        EXPECT_EQ(slot, json({{"name", ""}}));
    }
    EXPECT_TRUE(hiddenFilesBelow(root.prefs()).empty());
    EXPECT_TRUE(logHas(run, "[korvid:info] config values: {"));
    EXPECT_FALSE(logHas(run, "Loading config file"));
}

TEST(Controller, AFolderWhereTheSettingsFileBelongsIsLoggedAndTheOtherFilesAreStillWritten) {
    const auto root = freshRoot("settings-folder");
    fs::create_directories(root.prefs() / "config.json");
    const auto run = root.run({"--frames", "1"});
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_TRUE(fs::is_directory(root.prefs() / "config.json"));
    EXPECT_TRUE(logHas(run, "[json:error] failed writing to"));
    EXPECT_TRUE(fs::is_regular_file(root.plugin() / "last.kvd.json"));
    EXPECT_TRUE(fs::is_regular_file(root.prefs() / "quick_presets.json"));
}

TEST(Controller, TheLastUsedPresetDecidesTheActiveEffectsAndIsWrittenBackAsApplied) {
    const auto root = freshRoot("last-used");
    root.write(root.plugin() / "last.kvd.json",
               presetWith({{"Vignette", {{"uIntensity", 0.5}}}, {"Color Temp", {{"uTemp", 0.5}}}}).dump());
    const auto run = root.run({"--frames", "2"});
    ASSERT_EQ(run.exitCode, 0);

    const json last = root.read(root.plugin() / "last.kvd.json");
    EXPECT_EQ(activeEffects(last), (std::set<std::string>{"Color Temp", "Vignette"}));
    EXPECT_DOUBLE_EQ(last["Vignette"]["uniforms"]["uIntensity"]["value"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(last["Color Temp"]["uniforms"]["uTemp"]["value"].get<double>(), 0.5);
}

TEST(Controller, AMalformedLastUsedPresetIsLoggedAndTheDefaultLookApplied) {
    const auto root = freshRoot("last-used-malformed");
    root.write(root.plugin() / "last.kvd.json", presetWith({{"Vignette", {{"uIntensity", "0.5"}}}}).dump());
    const auto run = root.run({"--frames", "2"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report["plugins"][0]["enableResult"], 1);

    EXPECT_TRUE(logHas(run, "[json:error] Preset Last cannot be applied, nothing changed:"));
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), kDefaultActive);
}

struct AircraftFileCase {
    std::string fileName;
    bool matches;
};

class ControllerAircraftPreset : public ::testing::TestWithParam<AircraftFileCase> {};

TEST_P(ControllerAircraftPreset, ThePlaneLoadedMessageAppliesTheFirstFileNamedAfterTheAircraft) {
    const auto root = freshRoot("aircraft-" + std::to_string(std::hash<std::string>{}(GetParam().fileName)));
    root.write(root.prefs() / "presets/aircrafts" / GetParam().fileName,
               presetWith({{"Sepia", {{"uIntensity", 0.75}}}}).dump());
    const auto run = root.run({}, "frames 1\naircraft B738.acf\nframes 1\n");
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_TRUE(logHas(run, "Aircraft name set to B738"));
    const auto expected = GetParam().matches ? std::set<std::string>{"Sepia"} : kDefaultActive;
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), expected);
}

INSTANTIATE_TEST_SUITE_P(FileNames, ControllerAircraftPreset,
                         ::testing::Values(AircraftFileCase{"b738.acf.kvd.json", true},
                                           AircraftFileCase{"B738.kvd.json", true}, AircraftFileCase{"B738.json", true},
                                           AircraftFileCase{"B7380.acf.kvd.json", false},
                                           AircraftFileCase{".B738.acf.kvd.json.tmp1", false}));

TEST(Controller, WithoutItsBuiltInPresetsFolderEnablingFailsAndLeavesNothingRegistered) {
    const auto root = freshRoot("no-presets");
    // A plug-in folder of its own, holding the binary alone.
    const auto folder = root.folder / "bare/Korvid";
    fs::create_directories(folder / "lin_x64");
    fs::copy_file(SimhostRun::pluginBinary(), folder / "lin_x64/Korvid.xpl");
    const auto run = SimhostRun::run(root.folder / "sim", {"--plugin", (folder / "lin_x64/Korvid.xpl").string()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["enableResult"], 0);
    EXPECT_TRUE(run.report["menus"]["items"].empty());
    for (const auto& command : run.report["commands"]) {
        EXPECT_EQ(command.value("handlers", 0), 0) << command.dump();
    }
}

TEST(Controller, MenuTextsFollowTheLanguageAtEachEnable) {
    const auto root = freshRoot("language");
    const auto run = root.run({"--language", "1"}, "menu Korvid > Fonctionnalités avancees > Contrôle des effets\n"
                                                   "set sim/operation/prefs/misc/language 2\n"
                                                   "disable\nenable\n"
                                                   "menu Korvid > Erweiterte Funktionen > Effekte\n"
                                                   "menu Korvid > Erweiterte Funktionen > Sepia\n");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(Controller, TheOverlayCommandAndEveryQuickPresetCommandExist) {
    const auto root = freshRoot("commands");
    const auto run = root.run({}, "command Korvid/overlay\ncommand Korvid/quick_preset/01\n"
                                  "command Korvid/quick_preset/20\nframes 1\n");
    ASSERT_EQ(run.exitCode, 0);
    std::set<std::string> names;
    for (const auto& command : run.report["commands"]) {
        names.insert(command.value("name", ""));
    }
    EXPECT_TRUE(names.contains("Korvid/overlay"));
    EXPECT_TRUE(names.contains("Korvid/quick_preset/07"));
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& name) { return name.starts_with("Korvid/quick_preset/"); }),
              20);
}

TEST(Controller, AQuickPresetSlotAppliesItsPresetAndFiringItAgainGoesBackToDefault) {
    const auto root = freshRoot("quick-presets");
    root.write(root.prefs() / "presets/Only sepia.kvd.json", presetWith({{"Sepia", {{"uIntensity", 1.0}}}}).dump());
    json slots = json::array();
    slots.push_back({{"name", "Only sepia"}});
    root.write(root.prefs() / "quick_presets.json", slots.dump());

    const auto once = root.run({}, "frames 1\ncommand Korvid/quick_preset/01\nframes 1\n");
    ASSERT_EQ(once.exitCode, 0);
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), (std::set<std::string>{"Sepia"}));

    const auto twice = root.run({}, "frames 1\ncommand Korvid/quick_preset/01\ncommand Korvid/quick_preset/01\nframes 1\n");
    ASSERT_EQ(twice.exitCode, 0);
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), kDefaultActive);
    // Slot 10 of a one-slot table: nothing applied, the table written back with ten slots.
    const auto empty = root.run({}, "frames 1\ncommand Korvid/quick_preset/10\nframes 1\n");
    ASSERT_EQ(empty.exitCode, 0);
    EXPECT_EQ(root.read(root.prefs() / "quick_presets.json").size(), 10u);
}

} // namespace
