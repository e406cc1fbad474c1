// The overlay's preset bar in the real plug-in, run by the simhost program: stepping through the
// presets, holding the name for the view without effects, and saving under a typed or pasted name.
#include "OverlayRunFixture.h"
#include "fixtures/Clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <set>

namespace korvid::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Last-used first, then "Default", then the built-in presets: five entries, none of them with a
// film grain except "Default", each changing the scene in its own way.
const std::vector<std::string> kListedPresets = {"Last", "Default", "Mono", "Warm", "Dark corners"};

OverlayRoot rootWithFixturePresets(const std::string& name) {
    OverlayRoot root = OverlayRoot::fresh(name);
    root.setLastUsed(presetWith({{"Sepia", {{"uIntensity", 1.0}}}}));
    root.addBuiltInPreset("Mono", presetWith({{"Saturation", {{"uAdjustment", 0.0}}}}));
    root.addBuiltInPreset("Warm", presetWith({{"Color Temp", {{"uTemp", 1.0}}}}));
    root.addBuiltInPreset("Dark corners", presetWith({{"Vignette", {{"uIntensity", 1.0}}}}));
    return root;
}

constexpr OverlayLayout kLayout;
// The main bar and the preset panel's one row.
const std::vector<PixelBox> kOverlay = kLayout.overlayWithRows(1);
using preset_bar::confirmAndTake;
using preset_bar::kNowhere;
using preset_bar::withNameEntryFocused;
using preset_bar::withPresetPanelOpen;

std::set<std::string> presetFilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".kvd.json")) {
            files.insert(fs::relative(entry.path(), folder).string());
        }
    }
    return files;
}

// The number of the run's log lines that hold the text.
long logLinesWith(const SimhostRun& run, const std::string& text) {
    const auto lines = run.logLines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const auto& line) { return line.find(text) != std::string::npos; });
}

bool logHas(const SimhostRun& run, const std::string& text) {
    return logLinesWith(run, text) > 0;
}

std::set<std::string> activeIn(const json& preset) {
    std::set<std::string> active;
    for (const auto& [effect, entry] : preset.items()) {
        if (entry.value("active", false)) {
            active.insert(effect);
        }
    }
    return active;
}

// ---------------------------------------------------------------------------------------------
// Stepping

using RootMaker = std::function<OverlayRoot(const std::string& name)>;

// The preset panel open after the first frame, which applies the last-used preset, and the pointer away from it.
SimhostScenario withPanelOpenAndPointerAway() {
    SimhostScenario scenario = withPresetPanelOpen();
    scenario.moveTo(kNowhere);
    return scenario;
}

// Each of the presets applied through a quick-preset slot with the panel open, in a root of its own made by
// `makeRoot`, pictured at each of the given frame counts. The runs are independent processes, so they run side
// by side.
std::map<std::string, std::map<int, Picture>> referenceFrames(const RootMaker& makeRoot, const std::string& name,
                                                              const std::vector<std::string>& presets,
                                                              const std::vector<int>& at) {
    std::vector<OverlayRoot> roots;
    std::vector<std::future<SimhostRun>> runs;
    for (const auto& preset : presets) {
        roots.push_back(makeRoot(name + "-reference-" + std::to_string(roots.size())));
        roots.back().setQuickPreset(preset);
        SimhostScenario scenario = withPanelOpenAndPointerAway();
        scenario.command("Korvid/quick_preset/01");
        for (const int count : at) {
            scenario.frames(count - scenario.frameCount())
                .screenshot(roots.back().shot(std::to_string(count) + ".png"));
        }
        runs.push_back(std::async(std::launch::async,
                                  [root = roots.back(), scenario = scenario.steps()] { return root.run(scenario); }));
    }
    std::map<std::string, std::map<int, Picture>> frames;
    for (std::size_t index = 0; index < presets.size(); ++index) {
        EXPECT_EQ(runs[index].get().exitCode, 0) << presets[index];
        for (const int count : at) {
            frames[presets[index]][count] = Picture::load(roots[index].shot(std::to_string(count) + ".png"));
        }
    }
    return frames;
}

// The one preset whose reference frame of that count equals the frame outside `excluded`, or why there is none.
std::string presetShown(const fs::path& file, int count,
                        const std::map<std::string, std::map<int, Picture>>& references,
                        const std::vector<PixelBox>& excluded) {
    const Picture frame = Picture::load(file);
    if (frame.empty()) {
        return "no frame " + Utf8Text(file);
    }
    std::vector<std::string> equal;
    for (const auto& [preset, pictures] : references) {
        if (frame.differingOutside(pictures.at(count), excluded) == 0) {
            equal.push_back(preset);
        }
    }
    return equal.size() == 1 ? equal.front()
                             : "frame " + std::to_string(count) + " equals " + testing::PrintToString(equal);
}

struct SteppedRounds {
    SimhostRun run;
    // The preset each press showed, among those of the ring.
    std::vector<std::string> forward;
    std::vector<std::string> backward;
};

// As many ">>" presses from the last-used preset as the ring of presets that apply has, then as many "<<", each
// pictured a frame later and told apart outside `excluded` by frames of the ring's presets chosen through a
// quick-preset slot.
SteppedRounds stepRoundAndBack(const RootMaker& makeRoot, const std::string& name, const std::vector<std::string>& ring,
                               const std::vector<PixelBox>& excluded) {
    const OverlayRoot root = makeRoot(name);
    const std::size_t steps = ring.size();
    SimhostScenario scenario = withPanelOpenAndPointerAway();
    std::vector<std::pair<int, fs::path>> taken;
    for (std::size_t step = 0; step < 2 * steps; ++step) {
        scenario.click(step < steps ? kLayout.nextPreset() : kLayout.previousPreset()).moveTo(kNowhere).frames(1);
        taken.emplace_back(scenario.frameCount(), root.shot("step-" + std::to_string(step) + ".png"));
        scenario.screenshot(taken.back().second);
    }
    SteppedRounds rounds{root.run(scenario), {}, {}};
    std::vector<int> frameCounts;
    for (const auto& [count, file] : taken) {
        frameCounts.push_back(count);
    }
    const auto references = referenceFrames(makeRoot, name, ring, frameCounts);
    for (std::size_t step = 0; step < taken.size(); ++step) {
        (step < steps ? rounds.forward : rounds.backward)
            .push_back(presetShown(taken[step].second, taken[step].first, references, excluded));
    }
    return rounds;
}

// ">>" from the last-used preset: "Default", then each other preset of the ring once, then round to the start;
// "<<" from there walks the same ring the other way.
void expectTheRingEachWay(const SteppedRounds& rounds, const std::vector<std::string>& ring) {
    ASSERT_EQ(rounds.run.exitCode, 0);
    ASSERT_FALSE(rounds.forward.empty());
    EXPECT_EQ(rounds.forward.front(), "Default");
    EXPECT_EQ(rounds.forward.back(), "Last");
    EXPECT_THAT(rounds.forward, testing::UnorderedElementsAreArray(ring));
    std::vector<std::string> reversed(rounds.forward.rbegin() + 1, rounds.forward.rend());
    reversed.push_back("Last");
    EXPECT_EQ(rounds.backward, reversed);
}

TEST(PresetBarEndToEnd, ArrowsStepThroughEveryPresetAndWrapEachFrameBeingThatPresets) {
    expectTheRingEachWay(stepRoundAndBack(rootWithFixturePresets, "stepping", kListedPresets, kOverlay),
                         kListedPresets);
}

// ---------------------------------------------------------------------------------------------
// Long names

// The selector's middle, between its arrows, and the name entry's bar: all that a name may cover.
const PixelRect kPresetRow = kLayout.panelRow(0);
const PixelBox kSelectorMiddle{kPresetRow.x + 342 + 34, kPresetRow.y, kPresetRow.x + 342 + 224,
                               kPresetRow.y + kPresetRow.height};
const PixelBox kNameEntryBar{kPresetRow.x + 341, kPresetRow.y, kPresetRow.x + 600 + OverlayLayout::kSlant,
                             kPresetRow.y + kPresetRow.height};
// As long as the name field takes, in the widest letter; and a pasted name far past that.
const std::string kFieldLongName(22, 'W');
const std::string kPastedLongName = "A pasted name that goes on and on, far past what bars can show";

// Every preset looks alike, so frames differ only where the names are drawn.
OverlayRoot rootWithLongNames(const std::string& name) {
    OverlayRoot root = OverlayRoot::fresh(name);
    root.setLastUsed(json::object());
    root.addBuiltInPreset(kFieldLongName, json::object());
    root.addBuiltInPreset(kPastedLongName, json::object());
    return root;
}

// ">>" from the last-used preset: "Default", then the two long names in some order, then round
// to the start; "<<" walks back.
TEST(PresetBarEndToEnd, LongNamesAreCutBetweenTheArrowsWhichStillStep) {
    const OverlayRoot root = rootWithLongNames("long-names");
    SimhostScenario scenario = withPresetPanelOpen();
    const auto take = [&](const std::string& shot) { scenario.moveTo(kNowhere).frames(1).screenshot(root.shot(shot)); };
    take("short.png");
    for (const char* shot : {"default.png", "first.png", "second.png", "wrapped.png"}) {
        scenario.click(kLayout.nextPreset());
        take(shot);
    }
    scenario.click(kLayout.previousPreset());
    take("back.png");
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    const Picture shortName = Picture::load(root.shot("short.png"));
    ASSERT_FALSE(shortName.empty());
    for (const char* shot : {"first.png", "second.png"}) {
        SCOPED_TRACE(shot);
        const Picture longName = Picture::load(root.shot(shot));
        // Nothing of the name beyond the middle, the arrows as with a short name.
        EXPECT_EQ(longName.differingOutside(shortName, {kSelectorMiddle}), 0u);
        EXPECT_GT(longName.differingOutside(shortName, {}), 0u);
        keepScreenshot(root.shot(shot), std::string("preset-selector-long-name-") + shot);
    }
    EXPECT_EQ(Picture::load(root.shot("wrapped.png")).rgb, shortName.rgb);
    EXPECT_EQ(Picture::load(root.shot("back.png")).rgb, Picture::load(root.shot("second.png")).rgb);
}

// The field's limit typed, then a far longer name pasted: the end of either shows, in the bar.
TEST(PresetBarEndToEnd, ANameBeingEnteredStaysInsideItsBar) {
    const OverlayRoot root = rootWithLongNames("long-entry");
    SimhostScenario scenario = withNameEntryFocused();
    scenario.moveTo(kNowhere).frames(1).screenshot(root.shot("empty.png"));
    scenario.type(kFieldLongName).frames(1).screenshot(root.shot("typed.png"));
    ASSERT_TRUE(korvid::test::setClipboardAndWait(kPastedLongName));
    scenario.paste().frames(1).screenshot(root.shot("pasted.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    const Picture empty = Picture::load(root.shot("empty.png"));
    ASSERT_FALSE(empty.empty());
    for (const char* shot : {"typed.png", "pasted.png"}) {
        SCOPED_TRACE(shot);
        const Picture entered = Picture::load(root.shot(shot));
        EXPECT_EQ(entered.differingOutside(empty, {kNameEntryBar}), 0u);
        EXPECT_GT(entered.differingOutside(empty, {}), 0u);
        keepScreenshot(root.shot(shot), std::string("preset-name-entry-long-") + shot);
    }
}

// ---------------------------------------------------------------------------------------------
// Holding the name

struct HoldCase {
    const char* name;
    Pixel releasedAt;
    bool effectsBack;
};
void PrintTo(const HoldCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class PresetNameHold : public testing::TestWithParam<HoldCase> {};

TEST_P(PresetNameHold, ShowsTheSceneWithoutEffectsWhileHeld) {
    const HoldCase& holdCase = GetParam();
    const OverlayRoot root = rootWithFixturePresets(std::string("hold-") + holdCase.name);
    SimhostScenario scenario = withPresetPanelOpen();
    scenario.screenshot(root.shot("before.png"));
    scenario.press(kLayout.presetName()).frames(2).screenshot(root.shot("held.png"));
    scenario.release(holdCase.releasedAt).frames(1).screenshot(root.shot("released.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    const Picture scene = root.sceneWithoutPlugin();
    const Picture before = Picture::load(root.shot("before.png"));
    const Picture held = Picture::load(root.shot("held.png"));
    const Picture released = Picture::load(root.shot("released.png"));
    ASSERT_FALSE(scene.rgb.empty());
    ASSERT_GT(before.differingOutside(scene, kOverlay), 0u);
    EXPECT_EQ(held.differingOutside(scene, kOverlay), 0u);
    EXPECT_EQ(released.differingOutside(holdCase.effectsBack ? before : scene, kOverlay), 0u);
}

INSTANTIATE_TEST_SUITE_P(Release, PresetNameHold,
                         testing::Values(HoldCase{"InsideTheName", kLayout.presetName(), true},
                                         // A release elsewhere leaves the effects off.
                                         HoldCase{"OutsideTheName", kNowhere, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Saving

struct SavedNameCase {
    const char* name;
    std::string fileName;
    enum Entry { typed, pasted, pastedAsNul } entry;
};
void PrintTo(const SavedNameCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class PresetSave : public testing::TestWithParam<SavedNameCase> {};

// The frame, after `frameCount` frames, of a run that opens the preset panel and chooses the preset through
// a quick-preset slot.
Picture chosenThroughQuickPresetSlot(const OverlayRoot& root, const std::string& preset, int frameCount) {
    root.setQuickPreset(preset);
    SimhostScenario choosing = withPresetPanelOpen();
    choosing.command("Korvid/quick_preset/01").moveTo(kNowhere);
    choosing.frames(frameCount - choosing.frameCount()).screenshot(root.shot("chosen.png"));
    EXPECT_EQ(root.run(choosing).exitCode, 0);
    return Picture::load(root.shot("chosen.png"));
}

TEST_P(PresetSave, WritesTheFileListsAndSelectsIt) {
    const SavedNameCase& saveCase = GetParam();
    const OverlayRoot root = rootWithFixturePresets(std::string("save-") + saveCase.name);
    const std::string presetName = saveCase.fileName.substr(0, saveCase.fileName.size() - 9);
    SimhostScenario scenario = withNameEntryFocused();
    if (saveCase.entry == SavedNameCase::typed) {
        scenario.type(presetName);
    } else {
        ASSERT_TRUE(korvid::test::setClipboardAndWait(presetName)) << presetName;
        saveCase.entry == SavedNameCase::pasted ? scenario.paste() : scenario.pasteAsNul();
    }
    scenario.frames(1).screenshot(root.shot("entry.png"));
    confirmAndTake(scenario, root.shot("saved.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);
    keepScreenshot(root.shot("entry.png"), std::string("preset-name-entry-") + saveCase.name + ".png");

    EXPECT_EQ(presetFilesBelow(root.customPresets()), std::set<std::string>{saveCase.fileName});
    // What was saved is the state at the click: the last-used preset's sepia.
    const json document = root.read(root.customPresets() / fs::u8path(saveCase.fileName));
    ASSERT_TRUE(document.is_object());
    EXPECT_TRUE(document["Sepia"]["active"].get<bool>());

    // Listed and selected: the frame equals that of a run in which the file was there from the
    // start and its name was chosen through a quick-preset slot.
    const OverlayRoot reference = rootWithFixturePresets(std::string("save-reference-") + saveCase.name);
    fs::create_directories(reference.customPresets());
    fs::copy_file(root.customPresets() / fs::u8path(saveCase.fileName),
                  reference.customPresets() / fs::u8path(saveCase.fileName));
    const Picture chosen = chosenThroughQuickPresetSlot(reference, presetName, scenario.frameCount());
    const Picture saved = Picture::load(root.shot("saved.png"));
    ASSERT_FALSE(saved.rgb.empty());
    EXPECT_EQ(saved.rgb, chosen.rgb);
}

INSTANTIATE_TEST_SUITE_P(Names, PresetSave,
                         testing::Values(SavedNameCase{"Typed", "My look.kvd.json", SavedNameCase::typed},
                                         SavedNameCase{"PastedUtf8", "Caf\xC3\xA9.kvd.json", SavedNameCase::pasted},
                                         SavedNameCase{"PastedAsNul", "Pasted look.kvd.json",
                                                       SavedNameCase::pastedAsNul}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedNameCase {
    const char* label;
    const char* typed;
};
void PrintTo(const RefusedNameCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class PresetSaveRefused : public testing::TestWithParam<RefusedNameCase> {};

TEST_P(PresetSaveRefused, WritesNoFileAnywhere) {
    const RefusedNameCase& refused = GetParam();
    const OverlayRoot root = rootWithFixturePresets(std::string("refused-") + refused.label);
    SimhostScenario scenario = withNameEntryFocused();
    scenario.type(refused.typed);
    confirmAndTake(scenario, root.shot("after.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    // Only the plug-in folder's presets, its copy in the simulator, and the last-used preset written
    // at disable.
    std::set<std::string> expected;
    for (const char* folder : {"plugin/Korvid/", "sim/Resources/plugins/Korvid/"}) {
        for (const char* file :
             {"last.kvd.json", "presets/Dark corners.kvd.json", "presets/Mono.kvd.json", "presets/Warm.kvd.json"}) {
            expected.insert(std::string(folder) + file);
        }
    }
    EXPECT_EQ(presetFilesBelow(root.folder), expected);
    EXPECT_TRUE(logHas(run, std::string("Preset not saved under \"") + refused.typed + "\""));
    // The look stays: disable keeps the last-used preset's sepia alone.
    EXPECT_EQ(activeIn(root.read(root.sim() / "Resources/plugins/Korvid/last.kvd.json")),
              std::set<std::string>{"Sepia"});
}

INSTANTIATE_TEST_SUITE_P(Names, PresetSaveRefused,
                         testing::Values(RefusedNameCase{"Parent", "../x"}, RefusedNameCase{"Subfolder", "a/b"},
                                         // A hidden file, never listed again.
                                         RefusedNameCase{"LeadingDot", ".hidden"},
                                         // The list's own entries, in any case.
                                         RefusedNameCase{"Last", "Last"}, RefusedNameCase{"LastUpperCase", "LAST"},
                                         RefusedNameCase{"DefaultLowerCase", "default"}),
                         [](const auto& info) { return std::string(info.param.label); });

// "Aircraft" saves under the aircraft's own file name, accents and CJK letters kept, and the
// next plane load of that aircraft applies the file again.
TEST(PresetBarEndToEnd, TheAircraftPresetOfANonAsciiAircraftIsSavedUnderItsNameAndLoadedAgain) {
    const std::string aircraft = "Caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.acf";
    const OverlayRoot root = rootWithFixturePresets("aircraft-non-ascii");
    SimhostScenario saving = withNameEntryFocused();
    saving.line("aircraft " + aircraft).frames(1).type("Aircraft");
    confirmAndTake(saving, root.shot("saved.png"));
    ASSERT_EQ(root.run(saving).exitCode, 0);
    const auto aircraftPresets = root.sim() / "Output/preferences/Korvid/presets/aircrafts";
    EXPECT_EQ(presetFilesBelow(aircraftPresets), std::set<std::string>{aircraft + ".kvd.json"});

    // Another last-used look; the plane load brings the saved sepia back.
    root.setLastUsed(presetWith({{"Vignette", {{"uIntensity", 1.0}}}}));
    SimhostScenario loading;
    loading.frames(1).line("aircraft " + aircraft).frames(1);
    ASSERT_EQ(root.run(loading).exitCode, 0);
    EXPECT_EQ(activeIn(root.read(root.sim() / "Resources/plugins/Korvid/last.kvd.json")),
              std::set<std::string>{"Sepia"});
}

// ---------------------------------------------------------------------------------------------
// The list's own entries

fs::path pluginLastUsed(const OverlayRoot& root) {
    return root.sim() / "Resources/plugins/Korvid/last.kvd.json";
}

// Typed as "Last", then another preset chosen and the simulator closed: the next start shows the look
// of that close, as a start from the same last-used file without any save does.
TEST(PresetBarEndToEnd, ASaveTypedAsLastLeavesTheNextStartOnTheLookAtTheLastDisable) {
    const OverlayRoot root = rootWithFixturePresets("reserved-last");
    SimhostScenario saving = withNameEntryFocused();
    saving.type("Last");
    confirmAndTake(saving, root.shot("saved.png"));
    saving.click(kLayout.nextPreset()).moveTo(kNowhere).frames(1);
    ASSERT_EQ(root.run(saving).exitCode, 0);
    EXPECT_EQ(presetFilesBelow(root.customPresets()), std::set<std::string>{});
    const json atDisable = root.read(pluginLastUsed(root));
    ASSERT_TRUE(atDisable.is_object());
    // The plug-in folder is laid into the simulator at every run: it carries the file the disable wrote.
    root.setLastUsed(atDisable);

    const std::string restart = "frames 2\nscreenshot " + Utf8Text(root.shot("restarted.png")) + "\n";
    ASSERT_EQ(root.run(restart).exitCode, 0);
    const OverlayRoot reference = rootWithFixturePresets("reserved-last-reference");
    reference.setLastUsed(atDisable);
    ASSERT_EQ(reference.run("frames 2\nscreenshot " + Utf8Text(reference.shot("restarted.png")) + "\n").exitCode, 0);
    const Picture restarted = Picture::load(root.shot("restarted.png"));
    const Picture expected = Picture::load(reference.shot("restarted.png"));
    ASSERT_FALSE(restarted.empty() || expected.empty());
    EXPECT_EQ(restarted.differingOutside(expected, {}), 0u);
}

class PresetSaveAsDefault : public testing::TestWithParam<const char*> {};

// "Default" through a quick-preset slot after the save shows the plain default look, as without it.
TEST_P(PresetSaveAsDefault, LeavesDefaultThePlainLook) {
    const std::string typed = GetParam();
    const OverlayRoot root = rootWithFixturePresets("reserved-default-" + typed);
    root.setQuickPreset("Default");
    SimhostScenario saving = withNameEntryFocused();
    saving.type(typed);
    confirmAndTake(saving, root.shot("saved.png"));
    saving.command("Korvid/quick_preset/01").moveTo(kNowhere).frames(1).screenshot(root.shot("default.png"));
    const auto run = root.run(saving);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(presetFilesBelow(root.customPresets()), std::set<std::string>{});
    EXPECT_TRUE(logHas(run, "Preset not saved under \"" + typed + "\""));

    const OverlayRoot reference = rootWithFixturePresets("reserved-default-reference-" + typed);
    const Picture plain = chosenThroughQuickPresetSlot(reference, "Default", saving.frameCount());
    const Picture chosen = Picture::load(root.shot("default.png"));
    ASSERT_FALSE(chosen.empty() || plain.empty());
    EXPECT_EQ(chosen.differingOutside(plain, kOverlay), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, PresetSaveAsDefault, testing::Values("Default", "default"),
                         [](const auto& info) { return std::string(info.param); });

// Named like the list's own entries, ASCII case ignored.
const std::vector<const char*> kOwnEntryFiles = {"last.kvd.json", "Default.kvd.json", "aircraft.kvd.json"};

// Files named like the list's own entries, left from before: the start, "Default" and the list's last entry
// look as they do without them, and each file is named once in the log.
TEST(PresetBarEndToEnd, UserFilesNamedLikeTheListsOwnEntriesAreNotListed) {
    const auto runOn = [](const OverlayRoot& root) {
        root.setQuickPreset("Default");
        SimhostScenario scenario = withPresetPanelOpen();
        scenario.moveTo(kNowhere).frames(1).screenshot(root.shot("start.png"));
        scenario.click(kLayout.previousPreset()).moveTo(kNowhere).frames(1).screenshot(root.shot("wrapped.png"));
        scenario.command("Korvid/quick_preset/01").moveTo(kNowhere).frames(1).screenshot(root.shot("default.png"));
        return root.run(scenario);
    };
    const OverlayRoot root = rootWithFixturePresets("reserved-files");
    const json vignette = presetWith({{"Vignette", {{"uIntensity", 1.0}}}});
    for (const char* file : kOwnEntryFiles) {
        root.write(root.customPresets() / file, vignette.dump());
    }
    const auto run = runOn(root);
    ASSERT_EQ(run.exitCode, 0);
    const OverlayRoot reference = rootWithFixturePresets("reserved-files-reference");
    ASSERT_EQ(runOn(reference).exitCode, 0);

    for (const char* shot : {"start.png", "wrapped.png", "default.png"}) {
        const Picture frame = Picture::load(root.shot(shot));
        const Picture expected = Picture::load(reference.shot(shot));
        ASSERT_FALSE(frame.empty() || expected.empty()) << shot;
        EXPECT_EQ(frame.differingOutside(expected, {}), 0u) << shot;
    }
    for (const char* file : kOwnEntryFiles) {
        EXPECT_EQ(logLinesWith(run, Utf8Text(root.customPresets() / file) + " not listed"), 1) << file;
    }
}

struct AircraftEntryCase {
    const char* label;
    // After the plane load.
    std::function<void(SimhostScenario&)> then;
    std::set<std::string> activeAtDisable;
};
void PrintTo(const AircraftEntryCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class UserFileNamedAircraft : public testing::TestWithParam<AircraftEntryCase> {};

// A user's "Aircraft" file beside the loaded aircraft's own: the plane load applies the aircraft's file, and so
// does a save under "Aircraft", which writes that file; the user's file is left as it was and named once.
TEST_P(UserFileNamedAircraft, LeavesTheEntryToTheAircraftsOwnFile) {
    const AircraftEntryCase& entry = GetParam();
    const OverlayRoot root = rootWithFixturePresets(std::string("user-aircraft-file-") + entry.label);
    const fs::path userFile = root.customPresets() / "Aircraft.kvd.json";
    const std::string userText = presetWith({{"Film Grain", {{"uIntensity", 1.0}}}}).dump();
    root.write(userFile, userText);
    const fs::path aircraftFile = root.sim() / "Output/preferences/Korvid/presets/aircrafts/B738.acf.kvd.json";
    root.write(aircraftFile, presetWith({{"Saturation", {{"uAdjustment", 0.0}}}}).dump());
    root.setQuickPreset("Dark corners");
    SimhostScenario scenario;
    scenario.frames(1).line("aircraft B738.acf").frames(1);
    entry.then(scenario);
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_EQ(activeIn(root.read(pluginLastUsed(root))), entry.activeAtDisable);
    EXPECT_EQ(activeIn(root.read(aircraftFile)), entry.activeAtDisable);
    std::ifstream in(userFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), userText);
    EXPECT_EQ(logLinesWith(run, Utf8Text(userFile) + " not listed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UserFileNamedAircraft,
    testing::Values(AircraftEntryCase{"PlaneLoad", [](SimhostScenario&) {}, {"Saturation"}},
                    // Another look through a quick-preset slot, saved as the aircraft's preset and selected.
                    AircraftEntryCase{"SavedAsAircraft",
                                      [](SimhostScenario& scenario) {
                                          scenario.command("Korvid/quick_preset/01").frames(1);
                                          scenario.command("Korvid/overlay").frames(1);
                                          scenario.click(kLayout.toggle(OverlayLayout::presets)).frames(1);
                                          scenario.click(kLayout.save()).frames(1).click(kLayout.nameField()).frames(1);
                                          scenario.type("Aircraft").click(kLayout.confirmSave()).frames(1);
                                      },
                                      {"Vignette"}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// A refused preset

// A value of the wrong type: the whole preset is refused.
const json kMalformed = {{"Sepia", {{"active", "yes"}}}};

struct RefusedChoiceCase {
    const char* label;
    std::function<void(const OverlayRoot&, SimhostScenario&)> choose;
};
void PrintTo(const RefusedChoiceCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class RefusedPresetChoice : public testing::TestWithParam<RefusedChoiceCase> {};

// The look, the selector's name and the overlay stay as they were, and the refusal is one log line.
TEST_P(RefusedPresetChoice, ChangesNothingOnScreenAndIsLoggedOnce) {
    const RefusedChoiceCase& choice = GetParam();
    const OverlayRoot root = rootWithFixturePresets(std::string("refused-choice-") + choice.label);
    root.write(root.customPresets() / "Mine.kvd.json", kMalformed.dump());
    root.write(root.sim() / "Output/preferences/Korvid/presets/aircrafts/B738.acf.kvd.json", kMalformed.dump());
    SimhostScenario scenario = withPresetPanelOpen();
    scenario.moveTo(kNowhere).frames(1).screenshot(root.shot("before.png"));
    choice.choose(root, scenario);
    scenario.moveTo(kNowhere).frames(1).screenshot(root.shot("after.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    const Picture before = Picture::load(root.shot("before.png"));
    const Picture after = Picture::load(root.shot("after.png"));
    ASSERT_FALSE(before.empty() || after.empty());
    EXPECT_EQ(after.differingOutside(before, {}), 0u);
    EXPECT_EQ(logLinesWith(run, "cannot be applied"), 1);
    EXPECT_EQ(activeIn(root.read(pluginLastUsed(root))), std::set<std::string>{"Sepia"});
}

INSTANTIATE_TEST_SUITE_P(Choices, RefusedPresetChoice,
                         testing::Values(RefusedChoiceCase{"QuickPresetSlot",
                                                           [](const OverlayRoot& root, SimhostScenario& scenario) {
                                                               root.setQuickPreset("Mine");
                                                               scenario.command("Korvid/quick_preset/01");
                                                           }},
                                         RefusedChoiceCase{"PlaneLoad",
                                                           [](const OverlayRoot&, SimhostScenario& scenario) {
                                                               scenario.line("aircraft B738.acf");
                                                           }}),
                         [](const auto& info) { return std::string(info.param.label); });

const std::map<std::string, json> kApplyingLooks = {
    {"Mono", presetWith({{"Saturation", {{"uAdjustment", 0.0}}}})},
    {"Dark corners", presetWith({{"Vignette", {{"uIntensity", 1.0}}}})}};

// Built-in presets, some of them malformed; "Last" and "Default" come first in the list and always apply.
struct RefusedNeighboursCase {
    const char* label;
    std::vector<std::string> applying;
    std::vector<std::string> refused;
};
void PrintTo(const RefusedNeighboursCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class PresetArrowsPastRefused : public testing::TestWithParam<RefusedNeighboursCase> {
protected:
    OverlayRoot rootWithPresets(const std::string& name) const {
        OverlayRoot root = OverlayRoot::fresh(name);
        root.setLastUsed(presetWith({{"Sepia", {{"uIntensity", 1.0}}}}));
        for (const auto& preset : GetParam().applying) {
            root.addBuiltInPreset(preset, kApplyingLooks.at(preset));
        }
        for (const auto& preset : GetParam().refused) {
            root.addBuiltInPreset(preset, kMalformed);
        }
        return root;
    }
};

// One round of ">>" from the last-used preset and one of "<<" back, in whatever order the folder lists the
// presets: each press lands on the next preset that applies, the whole frame (look and selector's name) being
// that preset's as a quick-preset slot shows it, and each refused preset is logged once a round.
TEST_P(PresetArrowsPastRefused, LandOnTheNextPresetThatAppliesWithItsName) {
    const RefusedNeighboursCase& presets = GetParam();
    std::vector<std::string> ring = {"Last", "Default"};
    ring.insert(ring.end(), presets.applying.begin(), presets.applying.end());
    const auto rounds = stepRoundAndBack([this](const std::string& name) { return rootWithPresets(name); },
                                         std::string("arrows-past-refused-") + presets.label, ring, {});
    expectTheRingEachWay(rounds, ring);
    for (const auto& preset : presets.refused) {
        EXPECT_EQ(logLinesWith(rounds.run, "Preset " + preset + " cannot be applied"), 2) << preset;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PresetArrowsPastRefused,
                         testing::Values(RefusedNeighboursCase{"OneRefused", {"Mono", "Dark corners"}, {"Warm"}},
                                         // Mono has two refused neighbours in one of the orders a folder may list them
                                         // in, and one in the others; either way ">>" and "<<" reach it.
                                         RefusedNeighboursCase{"TwoRefused", {"Mono"}, {"Warm", "Cold"}}),
                         [](const auto& info) { return std::string(info.param.label); });

// A refused slot is not the slot fired last: firing the active one again still goes back to "Default".
TEST(PresetBarEndToEnd, ARefusedQuickPresetSlotLeavesTheActiveSlot) {
    const OverlayRoot root = rootWithFixturePresets("refused-slot-active");
    root.write(root.customPresets() / "Mine.kvd.json", kMalformed.dump());
    root.write(root.sim() / "Output/preferences/Korvid/quick_presets.json",
               json::array({{{"name", "Mono"}}, {{"name", "Mine"}}}).dump());
    SimhostScenario scenario;
    scenario.frames(1)
        .command("Korvid/quick_preset/01")
        .frames(1)
        .command("Korvid/quick_preset/02")
        .frames(1)
        .command("Korvid/quick_preset/01")
        .frames(1);
    ASSERT_EQ(root.run(scenario).exitCode, 0);
    const std::set<std::string> defaultLook = {
        "Color Temp", "Contrast [Curves]", "Film Grain", "Lift, Gamma & Gain", "Saturation",
        "Sepia",      "Sharpen",           "Vignette"};
    EXPECT_EQ(activeIn(root.read(pluginLastUsed(root))), defaultLook);
}

// The loaded aircraft's file name typed in another case saves the file its plane load finds, over the
// aircraft's earlier one.
TEST(PresetBarEndToEnd, TheLoadedAircraftsNameInAnotherCaseSavesTheFileItsPlaneLoadApplies) {
    const OverlayRoot root = rootWithFixturePresets("aircraft-case");
    const auto aircraftPresets = root.sim() / "Output/preferences/Korvid/presets/aircrafts";
    root.write(aircraftPresets / "B738.acf.kvd.json", presetWith({{"Vignette", {{"uIntensity", 1.0}}}}).dump());
    root.setQuickPreset("Mono");
    SimhostScenario saving;
    saving.frames(1).line("aircraft B738.acf").frames(1).command("Korvid/quick_preset/01").frames(1);
    saving.command("Korvid/overlay").frames(1).click(kLayout.toggle(OverlayLayout::presets)).frames(1);
    saving.click(kLayout.save()).frames(1).click(kLayout.nameField()).frames(1).type("b738.acf");
    confirmAndTake(saving, root.shot("saved.png"));
    ASSERT_EQ(root.run(saving).exitCode, 0);
    EXPECT_EQ(presetFilesBelow(aircraftPresets), std::set<std::string>{"B738.acf.kvd.json"});

    // Another last-used look; the plane load brings the saved saturation back.
    const json sepia = presetWith({{"Sepia", {{"uIntensity", 1.0}}}});
    root.setLastUsed(sepia);
    root.write(pluginLastUsed(root), sepia.dump());
    SimhostScenario loading;
    loading.frames(1).line("aircraft B738.acf").frames(1);
    ASSERT_EQ(root.run(loading).exitCode, 0);
    EXPECT_EQ(activeIn(root.read(pluginLastUsed(root))), std::set<std::string>{"Saturation"});
}

TEST(PresetBarEndToEnd, AnEmptyNameStaysInTheNameEntry) {
    const OverlayRoot root = rootWithFixturePresets("empty-name");
    SimhostScenario scenario = withPresetPanelOpen();
    scenario.click(kLayout.save()).moveTo(kNowhere).frames(1).screenshot(root.shot("entry.png"));
    confirmAndTake(scenario, root.shot("confirmed.png"));
    // Still the name entry: the field takes a name, and the check mark saves it.
    scenario.click(kLayout.nameField()).frames(1).type("Zed").frames(1);
    confirmAndTake(scenario, root.shot("saved.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    const Picture entry = Picture::load(root.shot("entry.png"));
    ASSERT_FALSE(entry.rgb.empty());
    EXPECT_EQ(Picture::load(root.shot("confirmed.png")).rgb, entry.rgb);
    EXPECT_EQ(presetFilesBelow(root.customPresets()), std::set<std::string>{"Zed.kvd.json"});
}

} // namespace
} // namespace korvid::test
