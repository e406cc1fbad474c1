// The controller made in-process on simhost's library, for what no menu or command reaches:
// saving under a typed name, rebuilding the effect chain, the frame hooks it keeps and the frames
// it leaves, also when an effect in the chain raises.
#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/RenderParams.h"
#include "gfx/fx/Effect.h"
#include "gfx/shader/UniformValue.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Gives each test a newly made controller on a host that outlives them all. Folders and log are
// shared too, and TearDown removes only the settings file, so preset files that a test leaves
// behind are there for the following ones.
class ControllerLibrary : public korvid::test::SimhostFixture {
protected:
    // Each suite of this program shares the one host.
    static void SetUpTestSuite() {
        // GoogleTest calls SetUpTestSuite once for each suite derived from this fixture, but a
        // local static is initialised once in the process. The host has to be started first, as
        // the folders and the log lie under its root.
        static const bool started = [] {
            startHost("controller-library");
            fs::create_directories(host().root() / "Resources/plugins/Korvid/presets");
            logger::init(host().root() / "Resources/plugins/Korvid/logs");
            return true;
        }();
        (void)started;
    }

    void SetUp() override { makeController(); }

    void TearDown() override {
        dropController();
        // The environment is still held here although the controller is gone. If the settings file
        // stayed, the next test's controller would start with this test's flags.
        fs::remove(environment->getConfigFilePath());
    }

    // The service is enabled before the controller is made and disabled after it is released, so
    // the two functions mirror each other and have to be called in pairs.
    void makeController() {
        asPlugin([this] {
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            environment = std::make_shared<korvid::XpEnvironment>();
            environment->xplaneVersion = 11550;
            controller = std::make_shared<korvid::Korvid>(environment);
        });
    }

    void dropController() {
        asPlugin([this] {
            // The fixture's reference goes first, so that a destructor run here still finds the
            // service enabled.
            controller.reset();
            XpSystemService::getInstance().onPluginDisabled();
        });
    }

    // The settings file is read at construction only.
    void remakeControllerWith(const nlohmann::json& settings) {
        // The old environment stays in place until makeController replaces it, which is why its
        // path can still be asked for after the drop.
        dropController();
        fs::create_directories(environment->getConfigFilePath().parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the new controller reads it.
        std::ofstream(environment->getConfigFilePath()) << settings.dump();
        makeController();
    }

    // Lists the names of a whole tree relative to its top. Two equal listings mean that nothing
    // was added, removed or renamed; a change to a file's content does not show.
    static std::set<std::string> listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            names.insert(entry.path().lexically_relative(folder).string());
        }
        return names;
    }

    fs::path userPresets() const { return environment->getCustomPresetsPath(); }
    fs::path aircraftPresets() const { return environment->getAircraftPresetsPath(); }

    // The sepia's intensity stands for the whole look: a slider's move sets it as this does.
    gfx::fx::GlobalUniform& sepiaIntensity() const {
        const auto& effects = controller->getAvailableEffects();
        const auto sepia = std::find_if(effects.begin(), effects.end(),
                                        [](const auto& effect) { return effect->getName() == "Sepia"; });
        // The search result is used without a check, so the chain has to hold an effect named
        // "Sepia".
        return (*sepia)->getGlobalUniforms().at("uIntensity");
    }
    void setSepiaIntensity(float value) const {
        sepiaIntensity().value = value;
        sepiaIntensity().push();
    }
    // The converted value is dereferenced without a check, so the uniform has to hold a number.
    float sepiaIntensityNow() const { return *gfx::shader::numericAs<float>(sepiaIntensity().value); }

    // Gives the preset one active effect and one value, so that a test can tell from
    // sepiaIntensityNow() which of several files was applied.
    static void writePreset(const fs::path& file, float sepia) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << nlohmann::json(
                                   {{"Sepia",
                                     {{"active", true},
                                      {"uniforms", {{"uIntensity", {{"type", "float32"}, {"value", sepia}}}}}}}})
                                   .dump();
    }

    // Held here as well as handed to the controller, because the tests and TearDown ask it for
    // paths, also while there is no controller.
    std::shared_ptr<korvid::XpEnvironment> environment;
    std::shared_ptr<korvid::Korvid> controller;
};

TEST_F(ControllerLibrary, SavingUnderATypedNameWritesListsSelectsAndAppliesIt) {
    asPlugin([&] { controller->onPresetSave("My look"); });
    EXPECT_TRUE(fs::is_regular_file(userPresets() / "My look.kvd.json"));
    const auto& names = controller->getPresetNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "My look"), names.end());
    EXPECT_EQ(controller->getCurrentPresetName(), "My look");
}

TEST_F(ControllerLibrary, UnsafeOrMeaninglessNamesWriteNothingAnywhere) {
    // The length is given for the name with a NUL inside, since the literal alone would end there
    // and become the harmless name "a". The last entry is refused only because no aircraft is set;
    // with one set, the same word is accepted.
    const std::vector<std::string> refused = {"",
                                              ".",
                                              "..",
                                              "../x",
                                              "a/b",
                                              "a\\b",
                                              "a:b",
                                              std::string("a\0b", 3),
                                              "tab\there",
                                              "\xff\xfe",
                                              ".hidden" /* never listed */,
                                              std::string(201, 'x'),
                                              "aIrCrAfT" /* no aircraft is loaded */};
    // Made before the first listing, so that the folder itself cannot count as something a refused
    // save wrote.
    fs::create_directories(userPresets());
    // Takes in the whole root and not just the preset folder, because a name such as "../x" would
    // land outside that folder.
    const auto before = listing(host().root());
    for (const auto& name : refused) {
        asPlugin([&] { controller->onPresetSave(name); });
        // One name is not valid UTF-8, and a plain dump would throw on it, so the message is built
        // with replacement characters.
        EXPECT_EQ(listing(host().root()), before)
            << nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        EXPECT_NE(controller->getCurrentPresetName(), name);
    }
}

TEST_F(ControllerLibrary, AnAircraftNameIsSavedForThatAircraftAndAppliedOnlyForTheLoadedOne) {
    // The typed name ends in ".acf" but is not the aircraft that is set, so the file is written to
    // the aircraft folder while the selected preset stays.
    asPlugin([&] {
        controller->setCurrentAircraft("B738.acf");
        controller->onPresetSave("Other.acf");
    });
    EXPECT_TRUE(fs::is_regular_file(aircraftPresets() / "Other.acf.kvd.json"));
    EXPECT_NE(controller->getCurrentPresetName(), "Aircraft");

    // The word counts in any letter case and stands for the aircraft that is set, so the file is
    // named after B738.acf and not after what was typed.
    asPlugin([&] { controller->onPresetSave("aIrCrAfT"); });
    EXPECT_TRUE(fs::is_regular_file(aircraftPresets() / "B738.acf.kvd.json"));
    EXPECT_EQ(controller->getCurrentPresetName(), "Aircraft");
    EXPECT_EQ(controller->getPresetNames().front(), "Aircraft");
    // Later tests set the same aircraft on the same host and would find these files.
    fs::remove_all(aircraftPresets());
}

// The look of the moment (a slider moved after the last preset) stays as it was: the view, the
// active list, the preset's name and what disable keeps as the last-used preset.
TEST_F(ControllerLibrary, SavingUnderAnotherAircraftsNameWritesItsFileAndChangesNothingElse) {
    host().runFrame(); // the first effect frame applies the first preset
    asPlugin([&] {
        controller->setCurrentAircraft("B738.acf");
        // Moves the look away from the applied preset. If the save loaded any preset, this value
        // and the picture would change.
        setSepiaIntensity(0.37f);
    });
    host().runFrame();
    const auto before = host().readPixels();
    // The auto makes a copy of the list, so a change made in place to the controller's own list
    // shows in the comparison below.
    const auto activeBefore = controller->getActiveEffects();
    const auto nameBefore = controller->getCurrentPresetName();

    asPlugin([&] { controller->onPresetSave("A320.acf"); });
    host().runFrame();
    EXPECT_TRUE(fs::is_regular_file(aircraftPresets() / "A320.acf.kvd.json"));
    EXPECT_EQ(host().readPixels(), before);
    EXPECT_EQ(controller->getActiveEffects(), activeBefore);
    EXPECT_EQ(controller->getCurrentPresetName(), nameBefore);
    EXPECT_FLOAT_EQ(sepiaIntensityNow(), 0.37f);
    fs::remove_all(aircraftPresets());
}

// Runs the round trip of saving, leaving and coming back once for each aircraft file name.
class ControllerAircraftFileName : public ControllerLibrary, public ::testing::WithParamInterface<std::string> {};

// Saved under "Aircraft", found again at the aircraft's next load, whatever its file is called.
TEST_P(ControllerAircraftFileName, TheAircraftPresetSavedIsTheOneLoadedNext) {
    const std::string aircraftFile = GetParam();
    // Cuts the four characters of ".acf" and no more: "A320.v2.acf" gives "A320.v2", with its
    // inner dot kept.
    const std::string aircraft = aircraftFile.substr(0, aircraftFile.size() - 4);
    asPlugin([&] {
        controller->setCurrentAircraft(aircraftFile);
        setSepiaIntensity(0.3f);
        controller->onPresetSave("Aircraft");
    });
    // The folder has to hold exactly this one file, so a second copy under another spelling fails
    // the test too.
    std::set<std::string> expected{aircraft + ".acf.kvd.json"};
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(aircraftPresets())) {
        written.insert(util::Utf8FromPath(entry.path().filename()));
    }
    EXPECT_EQ(written, expected);

    // Another aircraft and the empty preset come in between, so the name "Aircraft" has to come
    // from loading the saved file again and not from what was still selected.
    asPlugin([&] {
        controller->setCurrentAircraft("Other.acf");
        controller->loadPreset(korvid::Preset(), "Default");
        controller->setCurrentAircraft(aircraftFile);
    });
    EXPECT_EQ(controller->getCurrentPresetName(), "Aircraft");
    EXPECT_EQ(controller->getPresetNames().front(), "Aircraft");
    EXPECT_FLOAT_EQ(sepiaIntensityNow(), 0.3f);
    fs::remove_all(aircraftPresets());
}

// The values cover an inner dot, a blank and UTF-8 letters. GoogleTest takes only letters, digits
// and underscores in case names, so the cases are named by their index.
INSTANTIATE_TEST_SUITE_P(Names, ControllerAircraftFileName,
                         ::testing::Values("B738.acf", "A320.v2.acf", "My Plane.acf",
                                           "Caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.acf"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Of the files that match, the save's own name comes first, then its other spellings, then the
// older forms; the folder's listing order never decides, and another aircraft's file never counts.
TEST_F(ControllerLibrary, TheAircraftsPresetFilesAreTakenInAFixedOrder) {
    // Highest priority first, each with its own intensity, so the value read back names the file
    // taken. Each round deletes the winner, and the next has to fall to the following entry: 0.4,
    // 0.3, 0.2, 0.1. The first two names differ only in case, so the test needs a file system that
    // keeps them apart.
    const std::vector<std::pair<std::string, float>> byPriority = {
        {"B738.acf.kvd.json", 0.4f}, {"b738.acf.kvd.json", 0.3f}, {"b738.kvd.json", 0.2f}, {"B738.json", 0.1f}};
    for (const auto& [file, sepia] : byPriority) {
        writePreset(aircraftPresets() / file, sepia);
    }
    // The other aircraft's file starts with the same letters. It lies there through all rounds,
    // and its 0.9 must not be read in any of them.
    writePreset(aircraftPresets() / "B738.v2.acf.kvd.json", 0.9f);
    for (const auto& [file, sepia] : byPriority) {
        asPlugin([&] {
            // Puts the name back to "Default" before each load; otherwise "Aircraft" from the
            // round before would pass the check without any file being found.
            controller->loadPreset(korvid::Preset(), "Default");
            controller->setCurrentAircraft("B738.acf");
        });
        EXPECT_EQ(controller->getCurrentPresetName(), "Aircraft") << file;
        EXPECT_FLOAT_EQ(sepiaIntensityNow(), sepia) << file;
        fs::remove(aircraftPresets() / file);
    }
    // Only the file of B738.v2 is left now, so nothing matches and the preset selected just before
    // stays.
    asPlugin([&] {
        controller->loadPreset(korvid::Preset(), "Default");
        controller->setCurrentAircraft("B738.acf");
    });
    EXPECT_EQ(controller->getCurrentPresetName(), "Default");
    fs::remove_all(aircraftPresets());
}

TEST_F(ControllerLibrary, AFolderAmongTheBuiltInPresetsIsNotListed) {
    // The name has the ending of a preset file, so being a folder is the one thing that rules it
    // out.
    const auto folder = environment->getBuiltInPresetsPath() / "Folder.kvd.json";
    fs::create_directories(folder);
    // The controller is made again while the folder is there, so that its list had the chance to
    // pick the folder up.
    dropController();
    makeController();
    const auto& names = controller->getPresetNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "Folder"), names.end());
    fs::remove_all(folder);
}

TEST_F(ControllerLibrary, AFolderWhereThePresetFileBelongsIsNotReportedAsSaved) {
    // With a folder under the target name the file cannot be opened for writing. The failure shows
    // in the preset's name, which must not become that of a preset that was not written.
    fs::create_directories(userPresets() / "Blocked.kvd.json");
    asPlugin([&] { controller->onPresetSave("Blocked"); });
    EXPECT_NE(controller->getCurrentPresetName(), "Blocked");
    fs::remove_all(userPresets() / "Blocked.kvd.json");
}

TEST_F(ControllerLibrary, ResetRebuildsTheChainWithOneMenuItemPerEffect) {
    asPlugin([&] { controller->reset(); });
    EXPECT_EQ(controller->getAvailableEffects().size(), 9u);
    EXPECT_EQ(controller->getCurrentPresetName(), "Default");
    // Choosing an effect's item reaches the new effect, which opens its window.
    EXPECT_TRUE(host().chooseMenu("Korvid > Advanced > Sepia"));
    // A second menu hung below the effect's item would make this longer path work.
    EXPECT_FALSE(host().chooseMenu("Korvid > Advanced > Sepia > Sepia"));
    const auto menus = host().menus.describe();
    const auto advanced =
        std::find_if(menus["items"][0]["menu"]["items"].begin(), menus["items"][0]["menu"]["items"].end(),
                     [](const auto& item) { return item["name"] == "Advanced"; });
    ASSERT_NE(advanced, menus["items"][0]["menu"]["items"].end());
    std::vector<std::string> names;
    for (const auto& item : (*advanced)["menu"]["items"]) {
        names.push_back(item["name"]);
    }
    // Three fixed items come first, then the nine effects in the order of the chain. Items left
    // over from before the reset would show up as repeats.
    const std::vector<std::string> expected = {"Effects control",
                                               "Quick Presets",
                                               "Screenshot Overlay",
                                               "Contrast [Curves]",
                                               "Lift, Gamma & Gain",
                                               "Color Temp",
                                               "Saturation",
                                               "Sepia",
                                               "Vignette",
                                               "Film Grain",
                                               "Sharpen",
                                               "Depth of Field"};
    EXPECT_EQ(names, expected);
}

TEST_F(ControllerLibrary, SlotAssignmentsSurviveASaveAndAnAircraftLoad) {
    asPlugin([&] {
        // The slots are not part of the preset that is saved and applied next, so neither that
        // step nor the change of aircraft may replace them.
        controller->getQuickPresets().json[3] = {{"name", "Default"}};
        controller->onPresetSave("Kept slots");
        controller->setCurrentAircraft("C172.acf");
    });
    EXPECT_EQ(controller->getQuickPresets().json[3]["name"], "Default");
}

// ---------------------------------------------------------------------------------------------
// Frames

using Hook = std::pair<int, bool>; // phase, before
constexpr int kModern3D = 31;
constexpr int kWindow = 50;

// The draw callbacks the controller's plug-in has registered now.
std::multiset<Hook> registeredHooks(int owner) {
    // A multiset keeps repeats, so the same hook registered twice does not compare equal to the
    // expected one.
    std::multiset<Hook> hooks;
    for (const auto& callback : simhost::Host::instance().registeredDrawCallbacks()) {
        if (callback.owner == owner) {
            hooks.insert({callback.phase, callback.before != 0});
        }
    }
    return hooks;
}

// Used in the names of test cases, so it has to stay within letters, digits and underscores.
std::string flagsName(bool effectsActive, bool overlayShown) {
    return std::string(effectsActive ? "EffectsOn" : "EffectsOff") +
           (overlayShown ? "_OverlayShown" : "_OverlayHidden");
}

// One combination of the three flags with the draw callbacks that have to remain for it, and no
// others.
struct SubscriptionCase {
    bool effectsActive;
    bool overlayShown;
    bool usePostWindowCallback;
    std::multiset<Hook> expected;
};

class ControllerSubscriptions : public ControllerLibrary, public ::testing::WithParamInterface<SubscriptionCase> {};

// An effect that counts the controller's calls of each phase.
class CountingEffect final : public gfx::fx::Effect {
public:
    CountingEffect() : Effect("Counting", gfx::fx::colorEffectOutputParams) {}
    void onModern3DCallback(const gfx::RenderParams&) override { ++modern3DCalls; }
    void onWindowCallback(const gfx::RenderParams&) override { ++windowCalls; }

    int modern3DCalls = 0;
    int windowCalls = 0;
};

TEST_P(ControllerSubscriptions, TheNextFrameLeavesExactlyTheDrawCallbacksTheFlagsNeed) {
    const auto& wanted = GetParam();
    // This flag comes from the settings file, so a new controller is needed for it. The other two
    // can be switched on the running one, and have to be set after it is made.
    remakeControllerWith({{"usePostWindowCallback", wanted.usePostWindowCallback}});
    asPlugin([&] {
        controller->setEffectsActive(wanted.effectsActive);
        controller->setXpUiOverlayActive(wanted.overlayShown);
    });
    host().runFrame();
    EXPECT_EQ(registeredHooks(pluginId), wanted.expected);

    // Showing and hiding the overlay many times re-subscribes, never adds a second callback.
    asPlugin([&] {
        // Twelve is even, so the overlay ends as it began and the same callbacks are expected as
        // before.
        for (int toggle = 0; toggle < 12; ++toggle) {
            controller->toggleXpUiOverlay();
        }
    });
    host().runFrames(2);
    EXPECT_EQ(registeredHooks(pluginId), wanted.expected);

    // One draw callback serves every hook of its phase: a hook subscribed twice shows only in
    // the calls an active effect gets, once a frame.
    const auto counting = std::make_shared<CountingEffect>();
    // The list is returned by reference, so the effect goes straight into the running chain. It is
    // taken out again at the end of the test.
    asPlugin([&] { controller->getActiveEffects().push_back(counting); });
    host().runFrames(3);
    // Three frames make three calls for each phase; a hook subscribed twice would make six. With
    // the effects off the count stays 0, even where the overlay keeps its own window callback.
    const int expected = wanted.effectsActive ? 3 : 0;
    EXPECT_EQ(counting->modern3DCalls, expected);
    EXPECT_EQ(counting->windowCalls, expected);
    asPlugin([&] { std::erase(controller->getActiveEffects(), counting); });
}

// With the effects on, the chain's window pass hooks in before the windows, or after them with
// usePostWindowCallback. The overlay takes the hook after them in either case. When both want that
// one they share a single callback, so the last case expects two entries where the one before it
// expects three.
INSTANTIATE_TEST_SUITE_P(
    Flags, ControllerSubscriptions,
    ::testing::Values(SubscriptionCase{false, false, false, {}}, SubscriptionCase{false, false, true, {}},
                      SubscriptionCase{true, false, false, {{kModern3D, false}, {kWindow, true}}},
                      SubscriptionCase{true, false, true, {{kModern3D, false}, {kWindow, false}}},
                      SubscriptionCase{false, true, false, {{kWindow, false}}},
                      SubscriptionCase{false, true, true, {{kWindow, false}}},
                      SubscriptionCase{true, true, false, {{kModern3D, false}, {kWindow, true}, {kWindow, false}}},
                      SubscriptionCase{true, true, true, {{kModern3D, false}, {kWindow, false}}}),
    [](const auto& info) {
        return flagsName(info.param.effectsActive, info.param.overlayShown) +
               (info.param.usePostWindowCallback ? "_PostWindow" : "_PreWindow");
    });

// The share of pixels whose channels differ by more than 2 between two RGBA8 frames (bottom row
// first), over their lowest `rows` rows of `width` pixels.
double differingShare(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second, int width,
                      int rows) {
    std::size_t differing = 0;
    // The rows are stored from the bottom up, so the lowest ones are simply the first bytes. Both
    // frames have to hold at least this many, as the loop does not check.
    const std::size_t end = std::size_t(width) * rows * 4;
    for (std::size_t pixel = 0; pixel + 3 < end; pixel += 4) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            if (std::abs(int(first[pixel + channel]) - int(second[pixel + channel])) > 2) {
                ++differing;
                // Leaves the channel loop so that a pixel counts once, however many of its
                // channels differ. The fourth channel is not compared.
                break;
            }
        }
    }
    // Four bytes make a pixel, so 2 differing pixels out of 200 give 0.01. Width and rows have to
    // be above zero.
    return double(differing) / double(end / 4);
}

struct ResizeCase {
    bool effectsActive;
    bool overlayShown;
};

// Height in pixels of the strip along the top that the resize test leaves out of the comparison
// while the overlay is shown.
constexpr int kOverlayBarHeight = 100;

class ControllerResize : public ControllerLibrary, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ControllerResize, TheFrameAfterAResizeCoversTheWholeNewWindow) {
    const auto original = host().options();
    host().runFrame(); // the first effect frame applies the first preset; the identity comes after
    korvid::Preset identity;
    identity.json = {{"Saturation", {{"active", true}}}}; // adjustment 1 at its default
    asPlugin([&] {
        controller->loadPreset(identity, "Identity");
        controller->setEffectsActive(GetParam().effectsActive);
        controller->setXpUiOverlayActive(GetParam().overlayShown);
    });
    host().runFrames(2);

    // From the first size to the second the window shrinks in both directions, so a buffer that
    // stayed at the larger size would show too.
    for (const auto& [width, height] : {std::pair{1600, 1000}, std::pair{640, 360}}) {
        host().resize(width, height);
        // A single frame lies between the resize and the reading, so adapting one frame late is
        // already a failure.
        host().runFrame();
        const auto processed = host().readPixels();
        // With both switched off, the next frame is the bare scene at the same size, which serves
        // as the reference.
        asPlugin([&] {
            controller->setEffectsActive(false);
            controller->setXpUiOverlayActive(false);
        });
        host().runFrame();
        const auto scene = host().readPixels();
        // The comparison indexes the frame without a check, so a wrong size has to end the test
        // here. For 1600 by 1000 it expects 6400000 bytes.
        ASSERT_EQ(processed.size(), std::size_t(width) * height * 4);
        // A back buffer of the old size shows a stretched, cropped or stale picture; the overlay's
        // bar lies along the top, the rest is the scene through the identity.
        const int belowBar = GetParam().overlayShown ? height - kOverlayBarHeight : height;
        // With the overlay shown at 1000 rows, the lowest 900 are compared and the top 100
        // skipped. No pixel may count as differing, though a channel may be off by up to 2, which
        // leaves room for rounding.
        EXPECT_EQ(differingShare(processed, scene, width, belowBar), 0.0) << width << "x" << height;
        // Restores the case's flags, so that the next size is again met with the passes running.
        asPlugin([&] {
            controller->setEffectsActive(GetParam().effectsActive);
            controller->setXpUiOverlayActive(GetParam().overlayShown);
        });
    }
    // The host goes on to other tests, which expect the window at its first size.
    host().resize(original.width, original.height);
}

// The case with both flags off is left out, as it would compare the bare scene with itself.
INSTANTIATE_TEST_SUITE_P(Flags, ControllerResize,
                         ::testing::Values(ResizeCase{true, false}, ResizeCase{false, true}, ResizeCase{true, true}),
                         [](const auto& info) { return flagsName(info.param.effectsActive, info.param.overlayShown); });

// The lines of this process's log file written since `offset` that contain `text`.
int logLinesWith(const std::string& text, std::size_t offset) {
    // Opens the file separately from the logger, so only lines that have already reached the file
    // are counted.
    std::ifstream in(logger::instance().currentLogFile());
    std::stringstream content;
    content << in.rdbuf();
    // substr throws when it starts past the end, so the offset is limited to the length; the
    // result is then empty and the count 0.
    std::istringstream since(content.str().substr(std::min(offset, content.str().size())));
    int count = 0;
    for (std::string line; std::getline(since, line);) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST_F(ControllerLibrary, ARefusedOverlayWindowIsLoggedOnceAndMadeOnceWindowsAreAllowed) {
    // Other tests write to the same log, so only what comes after this point is counted.
    const std::size_t logStart = fs::file_size(logger::instance().currentLogFile());
    host().setRefuseWindows(true);
    host().runFrames(4);
    // Four frames passed without a window, yet only one line may be there: the failure must not be
    // logged again on each frame.
    EXPECT_EQ(logLinesWith("[korvid:error] Couldn't create the overlay window", logStart), 1);
    // Without its window the first preset is not applied yet.
    asPlugin([&] { controller->loadPreset(korvid::Preset(), "Default"); });
    // Had the first preset been applied in these two frames, its name would have replaced
    // "Default".
    host().runFrames(2);
    EXPECT_EQ(controller->getCurrentPresetName(), "Default");

    host().setRefuseWindows(false);
    // Counted after windows are allowed but before a frame has run, so the difference is what that
    // frame creates.
    const auto windowsBefore = host().report()["windows"].size();
    host().runFrame();
    EXPECT_EQ(host().report()["windows"].size(), windowsBefore + 1);
    // The same frame that makes the window also has to apply the first preset, which is the first
    // name in the list.
    EXPECT_EQ(controller->getCurrentPresetName(), controller->getPresetNames().front());
    // Two more frames must neither make a second window nor log the failure again.
    host().runFrames(2);
    EXPECT_EQ(host().report()["windows"].size(), windowsBefore + 1);
    EXPECT_EQ(logLinesWith("Couldn't create the overlay window", logStart), 1);
}

// An effect the chain can hold that raises while it renders when told to, and keeps the render
// objects it was handed.
class RaisingEffect final : public gfx::fx::Effect {
public:
    RaisingEffect() : Effect("Raising", gfx::fx::colorEffectOutputParams) {}

    void onWindowCallback(const gfx::RenderParams& params) override {
        // Stored before the raise, so a failing frame hands the pointer over too. The effect does
        // not own the objects; reading them between frames works only while the renderer keeps
        // them alive.
        objects = params.renderObjects;
        if (raises) {
            throw std::runtime_error("raised while rendering");
        }
    }

    bool raises = false;
    gfx::RenderObjects* objects = nullptr;
};

// A snapshot for comparing by identity: two shared pointers are equal only when they hold the same
// object, so a replaced colour copy shows even with the same content. Holding it also keeps its
// address from being used again.
struct RenderObjectsState {
    std::shared_ptr<FBO> colorCopy;
    GLint readFramebuffer;
    GLint drawFramebuffer;
    bool operator==(const RenderObjectsState&) const = default;
};

RenderObjectsState stateOf(const gfx::RenderObjects& objects) {
    return {objects.colorCopy, objects.readFramebuffer, objects.drawFramebuffer};
}

TEST_F(ControllerLibrary, AnEffectThatRaisesLeavesTheNextFrameNormalAndTheRenderObjectsAsTheyWere) {
    host().runFrame(); // the first effect frame applies the first preset; the sepia look comes after
    korvid::Preset sepia;
    sepia.json = {{"Sepia", {{"active", true}, {"uniforms", {{"uIntensity", {{"type", "float32"}, {"value", 0.8}}}}}}}};
    const auto raising = std::make_shared<RaisingEffect>();
    asPlugin([&] {
        controller->loadPreset(sepia, "Sepia");
        controller->getActiveEffects().push_back(raising);
    });
    // The reference frame is drawn with the raising effect already in the chain but quiet, so the
    // raise is the only thing that differs later. It also lets the effect store the render
    // objects.
    host().runFrame();
    const auto normal = host().readPixels();
    // Both the snapshot and the later checks read through this pointer, so the test has to stop
    // here if the effect was not called.
    ASSERT_NE(raising->objects, nullptr);
    const RenderObjectsState untouched = stateOf(*raising->objects);

    const std::size_t logStart = fs::file_size(logger::instance().currentLogFile());
    raising->raises = true;
    // The exception must not come out of this call. It has to end in the hook, as exactly one
    // error line with the effect's own text.
    host().runFrame();
    EXPECT_EQ(logLinesWith("[renderer:error] a frame hook failed: raised while rendering", logStart), 1);
    // The renderer keeps these across frames: its own colour copy, not the chain's back buffer.
    EXPECT_TRUE(stateOf(*raising->objects) == untouched);

    raising->raises = false;
    host().runFrame();
    // The whole window is compared, since a framebuffer left bound or half drawn by the failed
    // frame could show anywhere in the picture.
    EXPECT_EQ(differingShare(host().readPixels(), normal, host().options().width, host().options().height), 0.0);
    EXPECT_TRUE(stateOf(*raising->objects) == untouched);
    asPlugin([&] { std::erase(controller->getActiveEffects(), raising); });
}

} // namespace
