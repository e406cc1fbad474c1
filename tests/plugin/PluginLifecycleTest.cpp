/*
 * Runs the real plug-in binary inside the simhost program and judges it from outside. A test
 * prepares a fresh root folder, starts one run with command-line arguments or a scenario file, and
 * then reads the exit code, the report and the plug-in's log messages. Files that the plug-in
 * should find at start, such as old logs, must be in the root before the run. The exit code tells
 * a failed start (1) from a normal run (0).
 */
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;
using korvid::test::kEntryPointLogLines;
using korvid::test::SimhostRun;

namespace {

fs::path writeScenario(const fs::path& folder, const std::string& text) {
    auto file = folder / "scenario.txt";
    // The temporary stream closes at the end of this statement, so the text is complete before
    // simhost opens the file.
    std::ofstream(file) << text;
    return file;
}

TEST(PluginLifecycle, NormalRunNamesThePluginAndLogsEachEntryPointInOrder) {
    auto root = korvid::test::freshFolder("lifecycle-normal");
    auto scenario = writeScenario(root, "frames 2\nmenu Korvid\n");
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), scenario.string()});

    ASSERT_EQ(run.exitCode, 0);
    const auto& plugin = run.report["plugins"][0];
    EXPECT_EQ(plugin["name"], "Korvid");
    EXPECT_EQ(plugin["signature"], "quillonworks.plugin.korvid");
    EXPECT_EQ(plugin["description"], "Take great screenshots!");
    EXPECT_EQ(plugin["startResult"], 1);
    EXPECT_EQ(plugin["enableResult"], 1);

    // The controller's own lines come between; the entry points' lines keep their order.
    EXPECT_EQ(run.firstMessageMissingInOrder(kEntryPointLogLines), "");
    const auto lines = run.logMessages();
    // The order check allows other lines in between and around; these two pin the first and last
    // line of the log.
    EXPECT_EQ(lines.front(), kEntryPointLogLines.front());
    EXPECT_EQ(lines.back(), kEntryPointLogLines.back());
    // The menu was there to be chosen while enabled, and is gone after disable.
    EXPECT_TRUE(run.report["menus"]["items"].empty());
}

struct LanguageCase {
    int language;
    std::string logged;
};

class PluginLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PluginLanguage, LogsTheLanguageByName) {
    // Adding 1 turns language -1 into folder suffix 0 and keeps the names distinct: 0, 1, 3, 9 and
    // 10 for the five cases.
    auto root = korvid::test::freshFolder("lifecycle-language-" + std::to_string(GetParam().language + 1));
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), "--frames", "0", "--language",
                                      std::to_string(GetParam().language)});
    ASSERT_EQ(run.exitCode, 0);
    auto lines = run.logMessages();
    // The whole line is compared, so for codes 9 and -1 it must end right after "set to " with an
    // empty name.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "plugin:info Language set to " + GetParam().logged), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Languages, PluginLanguage,
                         ::testing::Values(LanguageCase{0, "english"}, LanguageCase{2, "german"},
                                           LanguageCase{8, "chinese"}, LanguageCase{9, ""}, LanguageCase{-1, ""}));

TEST(PluginLifecycle, StartWithoutGlContextFailsAndLeavesNothingBehind) {
    auto root = korvid::test::freshFolder("lifecycle-no-gl");
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), "--no-gl"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["startResult"], 0);
    EXPECT_EQ(run.report["plugins"][0]["name"], "Korvid");
    // The full list is compared, so a failed start must still close its log properly and may log
    // nothing else in between.
    std::vector<std::string> expected = {"logger:info Logger wakes up", "plugin:info Korvid v1.0.5+10",
                                         "plugin:critical Failed to initialize GLAD", "logger:info End of log"};
    EXPECT_EQ(run.logMessages(), expected);
    EXPECT_TRUE(run.report["menus"]["items"].empty());
}

// The renderer's first frame would call these through addresses the context does not serve.
TEST(PluginLifecycle, StartOnAContextWithoutTheEntryPointsBeyondGl33Fails) {
    auto root = korvid::test::freshFolder("lifecycle-gl-3.3");
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), "--gl-3.3"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["startResult"], 0);
    const std::vector<std::string> logged = run.logMessages();
    const std::vector<std::string> missing = {"glBlitNamedFramebuffer", "glClearNamedFramebufferfv",
                                              "glGetNamedFramebufferAttachmentParameteriv"};
    // Two opening lines, three missing entry points and two closing lines make 7. The assertion
    // stops the test before the indexing below could run past the end: 2 to 4 are the entry
    // points, 5 is the critical line and 6 the end of the log.
    ASSERT_EQ(logged.size(), 2 + missing.size() + 2);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        EXPECT_TRUE(logged[2 + i].starts_with("plugin:error OpenGL entry point " + missing[i] +
                                              " is missing (context: OpenGL 3.3 "))
            << logged[2 + i];
    }
    EXPECT_EQ(logged[2 + missing.size()], "plugin:critical Failed to initialize GLAD");
    EXPECT_EQ(logged.back(), "logger:info End of log");
    EXPECT_TRUE(run.report["menus"]["items"].empty());
}

TEST(PluginLifecycle, StartThatThrowsReportsToTheSimulatorLog) {
    auto root = korvid::test::freshFolder("lifecycle-start-throws");
    // A file where the log folder belongs makes the logger fail, even for root.
    fs::create_directories(root / "Resources/plugins/Korvid");
    // Without a logger there is no log file to read, so the error is looked for in the simulator's
    // debug strings.
    std::ofstream(root / "Resources/plugins/Korvid/logs") << "not a folder";
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["startResult"], 0);
    bool reported = false;
    for (const auto& text : run.report["debugStrings"]) {
        // The exception's own text follows this prefix and is left open, so the match covers just
        // the beginning.
        reported = reported || text.get<std::string>().starts_with("Exception caught on XPluginStart: ");
    }
    EXPECT_TRUE(reported) << run.report["debugStrings"].dump();
}

TEST(PluginLifecycle, StartKeepsTheNineNewestVisibleFilesOfTheLogFolder) {
    auto root = korvid::test::freshFolder("lifecycle-rotation");
    auto logs = root / "Resources/plugins/Korvid/logs";
    fs::create_directories(logs);
    auto now = fs::file_time_type::clock::now();
    // Ages run from 12 days for old-0 down to 1 day for old-11. By name old-10 sorts before old-2,
    // so choosing by name instead of by time would keep a different nine.
    for (int i = 0; i < 12; ++i) {
        auto file = logs / ("old-" + std::to_string(i) + ".txt");
        std::ofstream(file) << i;
        // Set after the stream has closed, because writing to the file would renew its time.
        fs::last_write_time(file, now - std::chrono::hours(24 * (12 - i)));
    }
    std::ofstream(logs / ".hidden") << "kept";
    // Far older than the rest, so it would be the first to go if hidden files were counted.
    fs::last_write_time(logs / ".hidden", now - std::chrono::hours(24 * 100));

    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), "--frames", "0"});
    ASSERT_EQ(run.exitCode, 0);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(logs)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Nine old files, old-3 to old-11, plus .hidden and the log of this run make 11; old-0, old-1
    // and old-2 are gone.
    ASSERT_EQ(names.size(), 11u);
    // '.' sorts before digits and letters, which puts the hidden file first.
    EXPECT_EQ(names[0], ".hidden");
    for (int i = 3; i < 12; ++i) {
        EXPECT_NE(std::find(names.begin(), names.end(), "old-" + std::to_string(i) + ".txt"), names.end()) << i;
    }
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& name) { return name.ends_with("-log.txt"); }),
              1);
}

TEST(PluginLifecycle, DisableAndEnableAgainGiveOneMenuWithTheSameLog) {
    auto root = korvid::test::freshFolder("lifecycle-reenable");
    // The plug-in is already enabled when the scenario begins. The menu step comes last, so it has
    // to find the menu made by the second enable.
    auto scenario = writeScenario(root, "disable\nenable\nmenu Korvid\n");
    auto run = SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), scenario.string()});
    ASSERT_EQ(run.exitCode, 0);
    auto lines = run.logMessages();
    // One line from the normal start and one from the scenario's enable step. The logger wakes up
    // once, since disabling does not close the log.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "plugin:info Renderer plugin enabled"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "logger:info Logger wakes up"), 1);
}

} // namespace
