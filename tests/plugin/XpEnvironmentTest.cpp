/*
 * Checks that the environment object builds the plug-in's file locations from what the simulated
 * host reports. The suite starts one host without OpenGL and keeps its root folder, against which
 * the expected paths are written. Queries run through asPlugin, because the host's answer depends
 * on which plug-in is asking; the last test relies on this to show that a computed path is kept.
 */
#include "fixtures/SimhostFixture.h"
#include "plugin/XpEnvironment.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using simhost::Host;

class XpEnvironmentTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("environment", [](simhost::HostOptions& options) { options.withGl = false; });
        root = host().root();
    }

    static inline fs::path root;
};

TEST_F(XpEnvironmentTest, DerivesEveryPathFromTheSimulatorsAnswers) {
    asPlugin([] {
        korvid::XpEnvironment env;
        fs::path plugin = root / "Resources/plugins/Korvid";
        fs::path prefs = root / "Output/preferences";
        EXPECT_EQ(env.getPluginPath(), plugin);
        EXPECT_EQ(env.getXPlaneRootPath().string(), root.string() + "/");
        EXPECT_EQ(env.getXPlanePrefsPath(), prefs);
        EXPECT_EQ(env.getResourcesPath(), plugin / "resources");
        EXPECT_EQ(env.getBuiltInPresetsPath(), plugin / "presets");
        EXPECT_EQ(env.getCustomPresetsPath(), prefs / "Korvid/presets");
        EXPECT_EQ(env.getQuickPresetsPath(), prefs / "Korvid/quick_presets.json");
        EXPECT_EQ(env.getAircraftPresetsPath(), prefs / "Korvid/presets/aircrafts");
        EXPECT_EQ(env.getUpdaterPath(), plugin / "updater/linux/korvid_updater");
        EXPECT_EQ(env.getOverlaysPath(), prefs / "Korvid/overlays");
        EXPECT_EQ(env.getConfigFilePath(), prefs / "Korvid/config.json");
    });
}

TEST_F(XpEnvironmentTest, OneSeparatorBetweenRootAndPreferences) {
    asPlugin([] {
        korvid::XpEnvironment env;
        std::string config = env.getConfigFilePath().string();
        // Compared as text, because path equality treats "a//b" and "a/b" as the same. The root
        // already ends in a slash, so joining plain strings could double it unnoticed.
        EXPECT_EQ(config, root.string() + "/Output/preferences/Korvid/config.json");
    });
}

TEST_F(XpEnvironmentTest, KeepsWhatItComputedOnce) {
    korvid::XpEnvironment env;
    asPlugin([&] { env.getPluginPath(); });
    // Outside the plug-in's callbacks the simulator would name another plug-in; the cache answers.
    EXPECT_EQ(env.getPluginPath(), root / "Resources/plugins/Korvid");
    // Equal addresses show that both calls return a reference to one stored path, not to a rebuilt
    // copy.
    EXPECT_EQ(&env.getPluginPath(), &env.getPluginPath());
}

} // namespace
