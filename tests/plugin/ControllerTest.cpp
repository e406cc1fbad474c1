// The controller inside the real plug-in, run by the simhost program: the files it reads at enable
// and writes at disable, the presets it applies and the picture it leaves.
#include "fixtures/Picture.h"
#include "fixtures/PresetDocument.h"
#include "fixtures/SimhostRun.h"
#include "fixtures/patch_plugin/PatchPlugin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using korvid::test::Picture;
using korvid::test::presetWith;
using korvid::test::Rgb;
using korvid::test::SimhostRun;
using nlohmann::json;

namespace {

// The look expected when no preset was applied: eight of the nine effects, with Depth of Field
// written but inactive. Being a set, it compares equal to the result of activeEffects whatever the
// order of the entries in the file.
const std::set<std::string> kDefaultActive = {
    "Color Temp", "Contrast [Curves]", "Film Grain", "Lift, Gamma & Gain", "Saturation",
    "Sepia",      "Sharpen",           "Vignette"};

// One simulator folder on disk. Runs made through the same Root share its files, so a later run
// starts from what the earlier one wrote at disable, and several tests depend on that.
struct Root {
    fs::path folder;

    fs::path prefs() const { return folder / "Output/preferences/Korvid"; }
    fs::path plugin() const { return folder / "Resources/plugins/Korvid"; }

    // Creates missing parent folders and replaces a file that is already there. The stream is a
    // temporary, so it is closed at the end of its statement and a run started afterwards reads
    // the full text.
    void write(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Parses without exceptions: a missing or malformed file gives a discarded value, so callers
    // find out through their expectations on the content.
    json read(const fs::path& file) const {
        std::ifstream in(file);
        return json::parse(in, nullptr, false);
    }

    // The argument list is taken by value because it is extended here. Korvid's own --plugin pair
    // goes in front of what the test passes, and tests read this plug-in's result at index 0 of
    // the report. The scenario file, if there is one, comes last.
    SimhostRun run(std::vector<std::string> arguments, const std::string& scenario = {}) const {
        arguments.insert(arguments.begin(), {"--plugin", SimhostRun::pluginBinary().string()});
        // Without a scenario no file is written, and the length of the run comes from options such
        // as --frames.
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

// Collects the names of the entries whose "active" is true. An entry without that key counts as
// inactive, but each entry must be a JSON object, because value() throws on other types.
std::set<std::string> activeEffects(const json& preset) {
    std::set<std::string> active;
    for (const auto& [name, entry] : preset.items()) {
        if (entry.value("active", false)) {
            active.insert(name);
        }
    }
    return active;
}

// Looks for the text inside single log lines, so a text that spans two lines is not found.
bool logHas(const SimhostRun& run, const std::string& text) {
    const auto lines = run.logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.find(text) != std::string::npos; });
}

// Walks the whole tree and returns entries, folders included, whose own name starts with a dot.
// The folder must exist, since the iterator throws otherwise.
std::vector<std::string> hiddenFilesBelow(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with('.')) {
            hidden.push_back(entry.path().string());
        }
    }
    return hidden;
}

TEST(Controller, FirstStartThenDisableWritesSettingsLastPresetAndQuickPresets) {
    const auto root = freshRoot("first-start");
    const auto run = root.run({"--frames", "2"});
    ASSERT_EQ(run.exitCode, 0);

    // The comparison is exact: an additional key in the settings file fails the test as much as a
    // wrong value does.
    EXPECT_EQ(root.read(root.prefs() / "config.json"), json({{"usePostWindowCallback", false}}));
    const json last = root.read(root.plugin() / "last.kvd.json");
    // The eight effects of kDefaultActive plus Depth of Field, which the next line expects to be
    // present but switched off.
    EXPECT_EQ(last.size(), 9u);
    EXPECT_FALSE(last["Depth of Field"]["active"].get<bool>());
    EXPECT_EQ(activeEffects(last), kDefaultActive);
    const json slots = root.read(root.prefs() / "quick_presets.json");
    ASSERT_TRUE(slots.is_array());
    EXPECT_EQ(slots.size(), 20u);
    // An unused slot is an object whose name is empty, not null and not a missing element, so the
    // position in the array remains the slot number.
    for (const auto& slot : slots) {
        EXPECT_EQ(slot, json({{"name", ""}}));
    }
    // Catches dot-named leftovers beside the finished files.
    EXPECT_TRUE(hiddenFilesBelow(root.prefs()).empty());
    EXPECT_TRUE(logHas(run, "[korvid:info] config values: {"));
    // On a first start there is no settings file, so the values logged above have to be the
    // built-in ones.
    EXPECT_FALSE(logHas(run, "Loading config file"));
}

TEST(Controller, AFolderWhereTheSettingsFileBelongsIsLoggedAndTheOtherFilesAreStillWritten) {
    const auto root = freshRoot("settings-folder");
    // A folder under the file's name makes the write fail without changing permissions, which
    // would not stop a privileged user.
    fs::create_directories(root.prefs() / "config.json");
    const auto run = root.run({"--frames", "1"});
    ASSERT_EQ(run.exitCode, 0);

    // The obstacle must survive: a failed write may not remove or replace what stands at the
    // target path. The checks below then show that the failure does not stop the other two files
    // from being written.
    EXPECT_TRUE(fs::is_directory(root.prefs() / "config.json"));
    EXPECT_TRUE(logHas(run, "[json:error] failed writing to"));
    EXPECT_TRUE(logHas(run, "[korvid:error] Failed writing the settings: the file was not written"));
    EXPECT_TRUE(fs::is_regular_file(root.plugin() / "last.kvd.json"));
    EXPECT_TRUE(fs::is_regular_file(root.prefs() / "quick_presets.json"));
}

// The preset names two effects only. The others in kDefaultActive must end up inactive, which
// shows that a preset replaces the default look and is not merged into it.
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

// Reads the raw text, because one of the refused files is not JSON and the copies have to match
// character for character. A file that can't be opened gives an empty string.
std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name serves as folder suffix, as test name and as printed value, so it has to consist of
// characters that suit all three.
struct RefusedLastCase {
    const char* name;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
// structure's bytes.
void PrintTo(const RefusedLastCase& refused, std::ostream* out) {
    *out << refused.name;
}

class ControllerRefusedLastUsed : public ::testing::TestWithParam<RefusedLastCase> {};

// The user's only copy is kept beside the default look that disable then writes, and a second
// refused file never replaces the first copy.
TEST_P(ControllerRefusedLastUsed, IsMovedAsideAsDamagedAndTheDefaultLookApplied) {
    const auto root = freshRoot(std::string("last-used-refused-") + GetParam().name);
    const auto last = root.plugin() / "last.kvd.json";
    // Both passes use the same folder. The first leaves a valid default last.kvd.json and a
    // ".damaged" copy; the second overwrites the former with the refused text again, and since
    // ".damaged" is taken, its copy must become ".damaged.1".
    for (const std::string suffix : {".damaged", ".damaged.1"}) {
        root.write(last, GetParam().text);
        const auto run = root.run({"--frames", "2"});
        ASSERT_EQ(run.exitCode, 0);
        // A refused preset must not make enabling fail: the plug-in still reports 1 and carries on
        // with the default look.
        EXPECT_EQ(run.report["plugins"][0]["enableResult"], 1);

        EXPECT_TRUE(logHas(run, "moved refused " + last.string() + " aside as " + last.string() + suffix));
        EXPECT_EQ(fileText(last.string() + suffix), GetParam().text);
        EXPECT_EQ(activeEffects(root.read(last)), kDefaultActive);
    }
    EXPECT_EQ(fileText(last.string() + ".damaged"), GetParam().text);
}

// MalformedValue is valid JSON in which Sepia's uIntensity is the string "0.5" while the Vignette
// entry is well formed. Expecting the default look shows that one bad value refuses the whole
// file, not just its own effect. Unparsable lacks its last closing brace.
INSTANTIATE_TEST_SUITE_P(
    Files, ControllerRefusedLastUsed,
    ::testing::Values(
        RefusedLastCase{"MalformedValue",
                        presetWith({{"Vignette", {{"uIntensity", 0.5}}}, {"Sepia", {{"uIntensity", "0.5"}}}}).dump()},
        RefusedLastCase{"Unparsable", R"({"Vignette": {"active": true)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AircraftFileCase {
    std::string fileName;
    bool matches;
};

class ControllerAircraftPreset : public ::testing::TestWithParam<AircraftFileCase> {};

TEST_P(ControllerAircraftPreset, ThePlaneLoadedMessageAppliesTheFirstFileNamedAfterTheAircraft) {
    // The file names contain dots and differ partly in case alone, so a hash of the name tells the
    // folders apart instead of the name itself.
    const auto root = freshRoot("aircraft-" + std::to_string(std::hash<std::string>{}(GetParam().fileName)));
    root.write(root.prefs() / "presets/aircrafts" / GetParam().fileName,
               presetWith({{"Sepia", {{"uIntensity", 0.75}}}}).dump());
    // The frame before the aircraft line lets the plug-in start with its default look, so a change
    // to Sepia can be put down to the aircraft message. The frame after it gives the preset time
    // to apply.
    const auto run = root.run({}, "frames 1\naircraft B738.acf\nframes 1\n");
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_TRUE(logHas(run, "Aircraft name set to B738"));
    // With no matching file the message changes nothing and the default look stays.
    const auto expected = GetParam().matches ? std::set<std::string>{"Sepia"} : kDefaultActive;
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), expected);
}

// For B738.acf a file matches with or without ".acf", in other letter case, and with the plain
// ".json" ending. B7380 only shares the beginning of the name, and the dot-named ".tmp1" file has
// the right name inside the wrong frame; both must be passed over.
INSTANTIATE_TEST_SUITE_P(FileNames, ControllerAircraftPreset,
                         ::testing::Values(AircraftFileCase{"b738.acf.kvd.json", true},
                                           AircraftFileCase{"B738.kvd.json", true}, AircraftFileCase{"B738.json", true},
                                           AircraftFileCase{"B7380.acf.kvd.json", false},
                                           AircraftFileCase{".B738.acf.kvd.json.tmp1", false}));

TEST(Controller, WithoutItsBuiltInPresetsFolderEnablingFailsAndLeavesNothingRegistered) {
    const auto root = freshRoot("no-presets");
    // A plug-in folder of its own, holding the binary alone.
    const auto folder = root.folder / "bare/Korvid";
    // The binary goes into a folder outside the simulated simulator, with no presets folder next
    // to it. This is why the test calls SimhostRun::run directly: Root::run would load the
    // complete plug-in.
    fs::create_directories(folder / "lin_x64");
    fs::copy_file(SimhostRun::pluginBinary(), folder / "lin_x64/Korvid.xpl");
    const auto run = SimhostRun::run(root.folder / "sim", {"--plugin", (folder / "lin_x64/Korvid.xpl").string()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["enableResult"], 0);
    EXPECT_TRUE(run.report["menus"]["items"].empty());
    // Commands may still be listed after the failure; what counts is that none has a handler left.
    // A command without the "handlers" field counts as having none.
    for (const auto& command : run.report["commands"]) {
        EXPECT_EQ(command.value("handlers", 0), 0) << command.dump();
    }
}

TEST(Controller, MenuTextsFollowTheLanguageAtEachEnable) {
    const auto root = freshRoot("language");
    // The exit code carries the whole check, through menu lines that name the items by their
    // French and then German texts. The language is changed while the plug-in is enabled, and
    // disable and enable follow because the texts are chosen at enable.
    const auto run = root.run({"--language", "1"}, "menu Korvid > Fonctionnalités avancees > Contrôle des effets\n"
                                                   "set sim/operation/prefs/misc/language 2\n"
                                                   "disable\nenable\n"
                                                   "menu Korvid > Erweiterte Funktionen > Effekte\n"
                                                   "menu Korvid > Erweiterte Funktionen > Sepia\n");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(Controller, TheOverlayCommandAndEveryQuickPresetCommandExist) {
    const auto root = freshRoot("commands");
    // Fires the first and the last slot while the table is empty, so an unused slot must not make
    // the run fail.
    const auto run = root.run({}, "command Korvid/overlay\ncommand Korvid/quick_preset/01\n"
                                  "command Korvid/quick_preset/20\nframes 1\n");
    ASSERT_EQ(run.exitCode, 0);
    // A set, so that a command listed twice counts once and the 20 below means twenty different
    // names.
    std::set<std::string> names;
    for (const auto& command : run.report["commands"]) {
        names.insert(command.value("name", ""));
    }
    EXPECT_TRUE(names.contains("Korvid/overlay"));
    EXPECT_TRUE(names.contains("Korvid/quick_preset/07"));
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const auto& name) { return name.starts_with("Korvid/quick_preset/"); }),
              20);
}

TEST(Controller, AQuickPresetSlotAppliesItsPresetAndFiringItAgainGoesBackToDefault) {
    const auto root = freshRoot("quick-presets");
    root.write(root.prefs() / "presets/Only sepia.kvd.json", presetWith({{"Sepia", {{"uIntensity", 1.0}}}}).dump());
    json slots = json::array();
    // The slot holds the file name without ".kvd.json", and the table is deliberately one slot
    // long for the last part of the test.
    slots.push_back({{"name", "Only sepia"}});
    root.write(root.prefs() / "quick_presets.json", slots.dump());

    const auto once = root.run({}, "frames 1\ncommand Korvid/quick_preset/01\nframes 1\n");
    ASSERT_EQ(once.exitCode, 0);
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), (std::set<std::string>{"Sepia"}));

    // This run starts from the Sepia-only state the previous one saved. Ending at kDefaultActive
    // therefore shows that the second firing goes to the default look and not back to what was
    // active before the command.
    const auto twice =
        root.run({}, "frames 1\ncommand Korvid/quick_preset/01\ncommand Korvid/quick_preset/01\nframes 1\n");
    ASSERT_EQ(twice.exitCode, 0);
    EXPECT_EQ(activeEffects(root.read(root.plugin() / "last.kvd.json")), kDefaultActive);
    // Slot 10 of a one-slot table: nothing applied, the table written back with ten slots.
    const auto empty = root.run({}, "frames 1\ncommand Korvid/quick_preset/10\nframes 1\n");
    ASSERT_EQ(empty.exitCode, 0);
    EXPECT_EQ(root.read(root.prefs() / "quick_presets.json").size(), 10u);
}

using korvid::test::Picture;
using korvid::test::Rgb;

// The parameter is the value written as usePostWindowCallback.
class ControllerPatch : public ::testing::TestWithParam<bool> {};

TEST_P(ControllerPatch, TheSettingDecidesWhetherAnotherPluginsWindowIsProcessed) {
    namespace patch = korvid::test::patch;
    const bool afterWindows = GetParam();
    const auto root = freshRoot(afterWindows ? "patch-after-windows" : "patch-before-windows");
    root.write(root.prefs() / "config.json", json({{"usePostWindowCallback", afterWindows}}).dump());
    // One effect at full intensity, so a patch pixel that went through processing no longer has
    // its original colour.
    root.write(root.plugin() / "last.kvd.json", presetWith({{"Sepia", {{"uIntensity", 1.0}}}}).dump());
    const auto screenshot = root.folder / "frame.png";
    const auto run = root.run({"--plugin", KORVID_PATCH_PLUGIN, "--frames", "3", "--screenshot", screenshot.string()});
    ASSERT_EQ(run.exitCode, 0);
    const auto picture = Picture::load(screenshot);
    ASSERT_FALSE(picture.rgb.empty());

    // Counts the pixels of the other plug-in's rectangle that kept their exact colour. Right and
    // top are exclusive, which matches the product computed for patchPixels.
    int unchanged = 0;
    for (int y = patch::kBottom; y < patch::kTop; ++y) {
        for (int x = patch::kLeft; x < patch::kRight; ++x) {
            unchanged += picture.at(x, y) == patch::kColor ? 1 : 0;
        }
    }
    const int patchPixels = (patch::kRight - patch::kLeft) * (patch::kTop - patch::kBottom);
    // All or nothing: processing after the windows must alter every patch pixel, processing before
    // them must leave every one alone. A partly covered patch fails in both cases.
    EXPECT_EQ(unchanged, afterWindows ? 0 : patchPixels);
    // The scene went through the effect either way: the white bar is no longer white.
    EXPECT_NE(picture.at(picture.width / 16, picture.height * 7 / 8), (Rgb{255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(UsePostWindowCallback, ControllerPatch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("After") : std::string("Before"); });

// ---------------------------------------------------------------------------------------------
// Built-in presets

std::vector<fs::path> builtInPresetFiles() {
    std::vector<fs::path> files;
    // This runs while the tests are being registered, because ValuesIn needs the list then. A
    // missing presets folder throws at that point, before a test has started.
    for (const auto& entry : fs::directory_iterator(fs::path(KORVID_SOURCE_DIR) / "resources/presets")) {
        files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same from one
    // machine to the next.
    std::sort(files.begin(), files.end());
    return files;
}

// Cuts nine characters without checking them, so the file must end in ".kvd.json": "Golden
// Hour.kvd.json" has 20 characters and gives the 11 of "Golden Hour".
std::string presetName(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.substr(0, name.size() - std::string(".kvd.json").size());
}

// One run that applies the named preset through quick-preset slot 1 and takes the picture.
struct QuickPresetRun {
    SimhostRun run;
    Picture picture;
    json last;
};

// Replaces the folder's slot table with a single slot and fires it. The picture is taken three
// frames after the command, and last.kvd.json is read only once the run is over, because it is
// written at disable. Callers check the exit code themselves.
QuickPresetRun applyThroughSlot(const Root& root, const std::string& name, int version) {
    root.write(root.prefs() / "quick_presets.json", json::array({{{"name", name}}}).dump());
    const auto screenshot = root.folder / "frame.png";
    QuickPresetRun result;
    result.run =
        root.run({"--xp-version", std::to_string(version)},
                 "frames 1\ncommand Korvid/quick_preset/01\nframes 3\nscreenshot " + screenshot.string() + "\n");
    result.picture = Picture::load(screenshot);
    result.last = root.read(root.plugin() / "last.kvd.json");
    return result;
}

// The scene with no effect active, once per simulator version.
const Picture& unprocessedScene(int version) {
    // Kept for the life of the test process, so each version costs one extra run however many
    // tests compare with it. Adding to a std::map does not move its elements, so references handed
    // out earlier stay valid.
    static std::map<int, Picture> scenes;
    if (!scenes.contains(version)) {
        const auto root = freshRoot("no-effect-" + std::to_string(version));
        // An empty preset names no effect, and effects a preset leaves out become inactive, which
        // gives the plain scene.
        root.write(root.prefs() / "presets/Nothing.kvd.json", "{}");
        scenes[version] = applyThroughSlot(root, "Nothing", version).picture;
    }
    return scenes[version];
}

constexpr const char* kDepthOfField = "Depth of Field";
// From this version number on, the plug-in is expected to leave Depth of Field out of what it
// writes, even if the preset names it.
constexpr int kWithoutDepthOfField = 12000;

class ControllerBuiltInPreset : public ::testing::TestWithParam<std::tuple<fs::path, int>> {};

TEST_P(ControllerBuiltInPreset, AppliesCleanlyWithKnownEffectsAndTypesAndChangesThePicture) {
    const auto& [file, version] = GetParam();
    // The path is complete already, so a Root without a folder is enough to borrow its read().
    const json document = Root{}.read(file);
    ASSERT_TRUE(document.is_object()) << file;
    const auto root = freshRoot("built-in-" + std::to_string(version));
    const auto applied = applyThroughSlot(root, presetName(file), version);
    ASSERT_EQ(applied.run.exitCode, 0);
    const auto lines = applied.run.logLines();
    // A normal start and a built-in preset log no warning and no error.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(":warn]"), std::string::npos) << line;
        EXPECT_EQ(line.find(":error]"), std::string::npos) << line;
    }

    // What disable writes is the applied state: every named effect, value and type is there.
    const json& last = applied.last;
    EXPECT_EQ(last.contains(kDepthOfField), version < kWithoutDepthOfField);
    std::set<std::string> expectedActive;
    for (const auto& [effect, entry] : document.items()) {
        if (effect == kDepthOfField && version >= kWithoutDepthOfField) {
            continue;
        }
        // Has to stop the test: last is const, and operator[] with a missing key is undefined on a
        // const json.
        ASSERT_TRUE(last.contains(effect)) << effect;
        if (entry.value("active", false)) {
            expectedActive.insert(effect);
        }
        for (const char* section : {"uniforms", "vars"}) {
            const json values = entry.value(section, json::object());
            const json writtenValues = last[effect].value(section, json::object());
            for (const auto& [name, value] : values.items()) {
                // A missing name gives null, which fails the next check with a readable message
                // instead of throwing.
                const json written = writtenValues.value(name, json());
                ASSERT_TRUE(written.is_object()) << effect << " " << section << " " << name;
                EXPECT_EQ(value["type"], written["type"]) << effect << " " << name;
                EXPECT_EQ(value["value"].is_array(), written["value"].is_array()) << effect << " " << name;
                // Numbers may come back slightly rounded: 0.1 written as 0.10000000149 is still
                // accepted. Other values, arrays included, must be equal exactly.
                if (value["value"].is_number()) {
                    EXPECT_NEAR(value["value"].get<double>(), written["value"].get<double>(), 1e-6)
                        << effect << " " << name;
                } else {
                    EXPECT_EQ(value["value"], written["value"]) << effect << " " << name;
                }
            }
        }
    }
    // Without this, a preset that activates nothing would pass the comparison below with two empty
    // sets.
    EXPECT_FALSE(expectedActive.empty());
    EXPECT_EQ(activeEffects(last), expectedActive);

    const Picture& scene = unprocessedScene(version);
    ASSERT_FALSE(applied.picture.rgb.empty());
    // The pictures are compared pixel by pixel, so they must have the same size first.
    ASSERT_EQ(applied.picture.rgb.size(), scene.rgb.size());
    EXPECT_GT(applied.picture.differingShare(scene), 0.2);
}

// Each preset runs once below the version limit and once exactly on it, which covers both outcomes
// of the Depth of Field check.
INSTANTIATE_TEST_SUITE_P(Files, ControllerBuiltInPreset,
                         ::testing::Combine(::testing::ValuesIn(builtInPresetFiles()),
                                            ::testing::Values(11550, kWithoutDepthOfField)),
                         [](const auto& info) {
                             std::string name = presetName(std::get<0>(info.param));
                             // GoogleTest names can't hold spaces or punctuation, so "Golden Hour"
                             // becomes "Golden_Hour_11550". The cast is needed because
                             // std::isalnum is undefined for negative char values.
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name + "_" + std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------
// Built-in looks on the test card

// Rows of the card's bands, from the bottom: colour patches at 2 m, grey steps at 50 m, bars at 5 m.
enum class Band { patches = 1, greys = 2, bars = 3 };

// The card is four bands high, counted from 0 at the bottom, so band b has its middle at (2b + 1)
// / 8 of the height. At 720 rows that is 270 for patches, 450 for greys and 630 for bars.
int bandRow(const Picture& picture, Band band) {
    return picture.height * (2 * static_cast<int>(band) + 1) / 8;
}

// The squared luma steps along a band's middle row, its outer sixteenths left out: a blur spreads
// an edge's step over several smaller ones, which lowers it; sharpening's overshoot raises it.
double edgeContrast(const Picture& picture, Band band) {
    const auto luma = [](const Rgb& pixel) { return 0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2]; };
    const int y = bandRow(picture, band);
    double total = 0.0;
    // The bound is on x + 1, so the right-hand pixel of each pair also stays out of the last
    // sixteenth.
    for (int x = picture.width / 16; x + 1 < picture.width * 15 / 16; ++x) {
        const double step = luma(picture.at(x + 1, y)) - luma(picture.at(x, y));
        // Squaring is what makes blur visible: one step of 100 adds 10000, while the same edge
        // spread over four steps of 25 adds only 2500. A plain sum would be 100 in both cases.
        total += step * step;
    }
    return total;
}

// Red over blue on the middle grey steps (68 to 187), which start out neutral.
double warmth(const Picture& picture) {
    double total = 0.0;
    for (int step = 4; step < 12; ++step) {
        // The band has sixteen equal steps, so the centre of step s lies at (2s + 1) / 32 of the
        // width: at 1280 pixels, step 4 is read at x = 360. Reading centres keeps clear of the
        // edges, where blur or sharpening would disturb the value.
        const Rgb pixel = picture.at((2 * step + 1) * picture.width / 32, bandRow(picture, Band::greys));
        total += double(pixel[0]) - double(pixel[2]);
    }
    return total / 8.0;
}

enum class Look { warm, crisper, blurred };

struct LookCase {
    const char* preset;
    Look look;
};

void PrintTo(const LookCase& lookCase, std::ostream* out) {
    *out << lookCase.preset;
}

class ControllerBuiltInLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(ControllerBuiltInLook, LooksLikeItsName) {
    const auto root = freshRoot(std::string("look-") + GetParam().preset);
    // This version is below kWithoutDepthOfField, so looks that use Depth of Field can be judged
    // too.
    const auto applied = applyThroughSlot(root, GetParam().preset, 11550);
    ASSERT_EQ(applied.run.exitCode, 0);
    const Picture& picture = applied.picture;
    const Picture& card = unprocessedScene(11550);
    ASSERT_FALSE(picture.empty());
    // The plain card must be neutral to begin with, otherwise the limit for the warm looks would
    // measure the scene and not the preset.
    ASSERT_NEAR(warmth(card), 0.0, 1.0);
    switch (GetParam().look) {
    case Look::warm:
        EXPECT_GT(warmth(picture), 12.0);
        break;
    case Look::crisper:
        // Sharpening does not depend on distance here, so each band has to gain more than a tenth.
        for (const Band band : {Band::patches, Band::greys, Band::bars}) {
            EXPECT_GT(edgeContrast(picture, band), 1.1 * edgeContrast(card, band)) << static_cast<int>(band);
        }
        break;
    case Look::blurred: {
        // Out of focus somewhere on the card: one band's edges clearly softer than the plain card's.
        double softest = 1.0;
        // One band is enough, since the bands stand at different distances and some may stay in
        // focus. Ratios of 0.95, 0.6 and 1.02 give 0.6 and pass; if no band gets softer, the
        // starting value 1.0 remains and the check fails.
        for (const Band band : {Band::patches, Band::greys, Band::bars}) {
            softest = std::min(softest, edgeContrast(picture, band) / edgeContrast(card, band));
        }
        EXPECT_LT(softest, 0.7);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, ControllerBuiltInLook,
                         ::testing::Values(LookCase{"Golden Hour", Look::warm}, LookCase{"Vintage", Look::warm},
                                           LookCase{"Crisp", Look::crisper}, LookCase{"Cinematic", Look::blurred}),
                         [](const auto& info) {
                             std::string name = info.param.preset;
                             // Removes the space that a test name can't contain, so "Golden Hour"
                             // runs as "GoldenHour".
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
