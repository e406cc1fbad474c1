// The controller made in-process on simhost's library, for what no menu or command reaches:
// saving under a typed name and rebuilding the effect chain.
#include "fixtures/SimhostFixture.h"
#include "gfx/fx/Effect.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

class ControllerLibrary : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("controller-library");
        fs::create_directories(host().root() / "Resources/plugins/Korvid/presets");
    }

    void SetUp() override {
        asPlugin([this] {
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            environment = std::make_shared<korvid::XpEnvironment>();
            environment->xplaneVersion = 11550;
            controller = std::make_shared<korvid::Korvid>(environment);
        });
    }

    void TearDown() override {
        asPlugin([this] {
            controller.reset();
            XpSystemService::getInstance().onPluginDisabled();
        });
    }

    static std::set<std::string> listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            names.insert(entry.path().lexically_relative(folder).string());
        }
        return names;
    }

    fs::path userPresets() const { return environment->getCustomPresetsPath(); }
    fs::path aircraftPresets() const { return environment->getAircraftPresetsPath(); }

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
    const std::vector<std::string> refused = {
        "", ".", "..", "../x", "a/b", "a\\b", "a:b", std::string("a\0b", 3), "tab\there", "\xff\xfe",
        std::string(201, 'x'), "aIrCrAfT" /* no aircraft is loaded */};
    fs::create_directories(userPresets());
    const auto before = listing(host().root());
    for (const auto& name : refused) {
        asPlugin([&] { controller->onPresetSave(name); });
        EXPECT_EQ(listing(host().root()), before) << nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        EXPECT_NE(controller->getCurrentPresetName(), name);
    }
}

TEST_F(ControllerLibrary, AnAircraftNameIsSavedForThatAircraftAndAppliedOnlyForTheLoadedOne) {
    asPlugin([&] {
        controller->setCurrentAircraft("B738.acf");
        controller->onPresetSave("Other.acf");
    });
    EXPECT_TRUE(fs::is_regular_file(aircraftPresets() / "Other.acf.kvd.json"));
    EXPECT_NE(controller->getCurrentPresetName(), "Aircraft");

    asPlugin([&] { controller->onPresetSave("aIrCrAfT"); });
    EXPECT_TRUE(fs::is_regular_file(aircraftPresets() / "B738.acf.kvd.json"));
    EXPECT_EQ(controller->getCurrentPresetName(), "Aircraft");
    EXPECT_EQ(controller->getPresetNames().front(), "Aircraft");
    fs::remove_all(aircraftPresets());
}

TEST_F(ControllerLibrary, AFolderWhereThePresetFileBelongsIsNotReportedAsSaved) {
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
    EXPECT_FALSE(host().chooseMenu("Korvid > Advanced > Sepia > Sepia"));
    const auto menus = host().menus.describe();
    const auto advanced = std::find_if(menus["items"][0]["menu"]["items"].begin(), menus["items"][0]["menu"]["items"].end(),
                                       [](const auto& item) { return item["name"] == "Advanced"; });
    ASSERT_NE(advanced, menus["items"][0]["menu"]["items"].end());
    std::vector<std::string> names;
    for (const auto& item : (*advanced)["menu"]["items"]) {
        names.push_back(item["name"]);
    }
    const std::vector<std::string> expected = {"Effects control", "Quick Presets",     "Screenshot Overlay",
                                               "Contrast [Curves]", "Lift, Gamma & Gain", "Color Temp",
                                               "Saturation",        "Sepia",              "Vignette",
                                               "Film Grain",        "Sharpen",            "Depth of Field"};
    EXPECT_EQ(names, expected);
}

TEST_F(ControllerLibrary, SlotAssignmentsSurviveASaveAndAnAircraftLoad) {
    asPlugin([&] {
        controller->getQuickPresets().json[3] = {{"name", "Default"}};
        controller->onPresetSave("Kept slots");
        controller->setCurrentAircraft("C172.acf");
    });
    EXPECT_EQ(controller->getQuickPresets().json[3]["name"], "Default");
}

} // namespace
