// simhost.exe under wine: the program, its "XPLM_64.dll" and a plug-in DLL, run from roots whose
// path holds a blank and letters outside any ANSI code page.
#include "SimhostWindowsRun.h"
#include "fixtures/FolderFiles.h"
#include "fixtures/Picture.h"
#include "simhost/probe_plugin/ProbePlugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace simhost_windows;
using korvid::test::filesIn;
using korvid::test::firstBytes;

namespace {

// The Windows status for an access violation, which becomes the exit code of a process that dies
// of one. The literal does not fit a signed int, so it is cast to the negative value that the int
// exit code holds.
constexpr int kAccessViolation = static_cast<int>(0xC0000005);
constexpr int kBadStep = 2;

// Where a run places its copy of the probe's folder below the root, and so where dumps and markers
// are looked for.
fs::path probeFolder(const fs::path& root) {
    return root / "Resources" / "plugins" / "ProbePlugin";
}

} // namespace

TEST(SimhostWindows, RunsAScenarioWithWglAndWritesReportAndScreenshots) {
    const fs::path root = awkwardRoot("scenario");
    const fs::path stepShot = root.parent_path() / "step 東京.png";
    const fs::path endShot = root.parent_path() / "end ü.png";
    // The step's screenshot is taken after two frames and the option's one at the end, after the
    // third. Both paths are passed as UTF-8 text.
    auto run = runScenario(root, "frames 2\nscreenshot " + korvid::test::Utf8Text(stepShot) + "\nframes 1\n",
                           {"--screenshot", korvid::test::Utf8Text(endShot)});

    ASSERT_EQ(run.exitCode, 0);
    // The report gives the root with backslashes and without redundant parts, so the expected path
    // is normalised the same way.
    EXPECT_EQ(run.report.value("root", ""), util::Utf8FromPath(root.lexically_normal().make_preferred()));
    EXPECT_EQ(run.report.value("frames", 0), 3);
    for (const fs::path& shot : {stepShot, endShot}) {
        auto picture = korvid::test::Picture::load(shot);
        // No size is passed, so this is the program's default. A wrong size stops the case before
        // pixels are looked up by fixed coordinates.
        ASSERT_EQ(picture.width, 1280) << util::Utf8FromPath(shot);
        ASSERT_EQ(picture.height, 800);
        // The test card as the 4.6 compatibility context draws it: the white bar top left, the
        // red one of the third band, the sky bottom right.
        EXPECT_EQ(picture.at(10, 790), (korvid::test::Rgb{255, 255, 255}));
        EXPECT_EQ(picture.at(10, 300), (korvid::test::Rgb{255, 0, 0}));
        EXPECT_EQ(picture.at(1270, 10), (korvid::test::Rgb{110, 160, 220}));
    }
}

TEST(SimhostWindows, PluginLoadsByItsUnicodePathAndGetsDriveLetterPaths) {
    const fs::path root = awkwardRoot("paths");
    auto run = runScenario(root, "frames 1\n", withProbe());

    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.report["plugins"].size(), 1u);
    const auto& plugin = run.report["plugins"][0];
    EXPECT_EQ(plugin.value("name", ""), probe_plugin::kName);
    EXPECT_EQ(plugin.value("startResult", 0), 1);
    EXPECT_EQ(plugin.value("enableResult", 0), 1);
    const std::string nativeRoot = util::Utf8FromPath(root.lexically_normal().make_preferred());
    // The plug-in is named on the command line by its build path, yet the report must give the
    // copy merged below the root.
    const std::string binary = nativeRoot + "\\Resources\\plugins\\ProbePlugin\\win_x64\\ProbePlugin.xpl";
    EXPECT_EQ(plugin.value("file", ""), binary);
    // Other lines may stand among the debug strings. The system path ends in a backslash, while
    // the plug-in's path names the binary itself.
    EXPECT_THAT(run.report["debugStrings"],
                testing::IsSupersetOf({std::string(probe_plugin::kSystemPathLine) + nativeRoot + "\\",
                                       std::string(probe_plugin::kPluginPathLine) + binary}));
    // Guards the comparisons above: they would also hold for a root without a drive letter, as
    // both sides derive from it. The escaped pattern matches a start such as C:\.
    EXPECT_TRUE(std::regex_search(nativeRoot, std::regex("^[A-Z]:\\\\"))) << nativeRoot;
}

TEST(SimhostWindows, FaultInThePluginWritesOneDumpAndFaultInTheHostNone) {
    const fs::path pluginRoot = awkwardRoot("fault-plugin");
    // The frame before the fault lets the plug-in run normally first; the exit code shows that the
    // process ended at the fault.
    auto inPlugin = runScenario(pluginRoot, "frames 1\nfault plugin\nframes 1\n", withProbe());
    EXPECT_EQ(inPlugin.exitCode, kAccessViolation);
    auto dumps = filesIn(probeFolder(pluginRoot) / "dumps");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(util::Utf8FromPath(dumps[0].filename()).ends_with("_dump.dmp"));
    // A Windows minidump file begins with these four letters, so this tells a written dump from an
    // empty or foreign file.
    EXPECT_EQ(firstBytes(dumps[0], 4), "MDMP");
    EXPECT_TRUE(fs::exists(probeFolder(pluginRoot) / probe_plugin::kCrashMarker));

    // A root of its own, so that the dump and marker of the first run cannot be mistaken for this
    // one's.
    const fs::path hostRoot = awkwardRoot("fault-host");
    auto inHost = runScenario(hostRoot, "frames 1\nfault host\nframes 1\n", withProbe());
    EXPECT_EQ(inHost.exitCode, kAccessViolation);
    EXPECT_TRUE(filesIn(probeFolder(hostRoot) / "dumps").empty());
    EXPECT_FALSE(fs::exists(probeFolder(hostRoot) / probe_plugin::kCrashMarker));
}

TEST(SimhostWindows, FaultStepNeedsPluginOrHostAndAPluginToFaultIn) {
    // The probe is loaded here, so only the unknown word can make the step fail.
    EXPECT_EQ(runScenario(awkwardRoot("fault-word"), "fault sideways\n", withProbe()).exitCode, kBadStep);
    // The word is valid here, but no plug-in is loaded, so there is nothing to fault in.
    EXPECT_EQ(runScenario(awkwardRoot("fault-alone"), "fault plugin\n", {"--no-gl"}).exitCode, kBadStep);
}

// A second run on the same root merges the plug-in's folder again: its files replace the root's
// copies (mingw's own copy refuses to), and files only the root holds stay.
TEST(SimhostWindows, PluginFolderIsMergedOverAnEarlierCopy) {
    const fs::path root = awkwardRoot("merge");
    // The source lies beside the root and not inside it, so changing it leaves the merged copy
    // alone until the next run.
    const fs::path source = root.parent_path() / "plugin source" / "ProbePlugin";
    const fs::path binary = source / "win_x64" / "ProbePlugin.xpl";
    fs::create_directories(binary.parent_path());
    fs::copy_file(KORVID_PROBE_PLUGIN, binary);
    // Each call truncates the file and closes it at once, so the text is on disk before the next
    // run reads it.
    const auto writeNotes = [&](const std::string& text) { std::ofstream(source / "notes.txt") << text; };
    const std::vector<std::string> arguments = {"--no-gl", "--plugin", korvid::test::Utf8Text(binary)};

    writeNotes("first");
    ASSERT_EQ(runScenario(root, "frames 1\n", arguments).exitCode, 0);
    // Written only after the first run, which creates this folder. The source has no such file, so
    // its survival shows that merging does not clear the folder first.
    std::ofstream(probeFolder(root) / "kept.txt") << "the root's own";
    writeNotes("second");
    ASSERT_EQ(runScenario(root, "frames 1\n", arguments).exitCode, 0);

    // The limit of 64 bytes is longer than either text, so leftover bytes after "second" would
    // show up as a difference.
    EXPECT_EQ(firstBytes(probeFolder(root) / "notes.txt", 64), "second");
    EXPECT_EQ(firstBytes(probeFolder(root) / "kept.txt", 64), "the root's own");
}
