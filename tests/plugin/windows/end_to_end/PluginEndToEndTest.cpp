// The Windows plug-in in simhost.exe under wine: what the Linux end-to-end tests see of the Linux
// build, from identity and log to pictures, and the crash handling only Windows has.
#include "fixtures/FolderFiles.h"
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvid::test::filesIn;
using korvid::test::firstBytes;
using korvid::test::kEntryPointLogLines;
using korvid::test::Picture;
using korvid::test::SimhostRun;

namespace {

fs::path writeScenario(const fs::path& folder, const std::string& text) {
    auto file = folder / "scenario.txt";
    std::ofstream(file) << text;
    return file;
}

SimhostRun runPlugin(const fs::path& root, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugin", korvid::test::Utf8Text(SimhostRun::pluginBinary())});
    return SimhostRun::run(root, arguments);
}

TEST(WindowsPluginEndToEnd, NormalRunNamesThePluginAndLogsEachEntryPointInOrder) {
    const auto root = korvid::test::freshFolder("normal");
    const auto run = runPlugin(root, {korvid::test::Utf8Text(writeScenario(root, "frames 2\nmenu Korvid\n"))});

    ASSERT_EQ(run.exitCode, 0);
    const auto& plugin = run.report["plugins"][0];
    EXPECT_EQ(plugin["name"], "Korvid");
    EXPECT_EQ(plugin["signature"], "quillonworks.plugin.korvid");
    EXPECT_EQ(plugin["description"], "Take great screenshots!");
    EXPECT_EQ(plugin["startResult"], 1);
    EXPECT_EQ(plugin["enableResult"], 1);
    EXPECT_EQ(run.firstMessageMissingInOrder(kEntryPointLogLines), "");
    const auto lines = run.logMessages();
    EXPECT_EQ(lines.front(), kEntryPointLogLines.front());
    EXPECT_EQ(lines.back(), kEntryPointLogLines.back());
    EXPECT_TRUE(run.report["menus"]["items"].empty());
}

TEST(WindowsPluginEndToEnd, StartWithoutGlContextFailsAndLeavesNothingBehind) {
    const auto root = korvid::test::freshFolder("no-gl");
    const auto run = runPlugin(root, {"--no-gl"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report["plugins"][0]["startResult"], 0);
    const std::vector<std::string> expected = {"logger:info Logger wakes up", "plugin:info Korvid v1.0.5+10",
                                               "plugin:critical Failed to initialize GLAD", "logger:info End of log"};
    EXPECT_EQ(run.logMessages(), expected);
    EXPECT_TRUE(run.report["menus"]["items"].empty());
}

// The same scene, effects and overlay text as the Linux build draws (the fixture ran that first):
// both builds use one Mesa, so one step per channel is all rounding may give.
TEST(WindowsPluginEndToEnd, TheOverlayOverTheProcessedSceneLooksAsOnLinux) {
    const auto root = korvid::test::freshFolder("picture");
    const auto shot = root / "overlay.png";
    const auto run = runPlugin(root, {"--screenshot", korvid::test::Utf8Text(shot), KORVID_OVERLAY_SCENE});
    ASSERT_EQ(run.exitCode, 0);

    const Picture linux = Picture::load(fs::path(KORVID_LINUX_REFERENCE_DIR) / "overlay.png");
    const Picture windows = Picture::load(shot);
    ASSERT_FALSE(linux.empty()) << "no Linux picture in " << KORVID_LINUX_REFERENCE_DIR;
    ASSERT_FALSE(windows.empty());
    const auto kept = fs::path(KORVID_BUILD_DIR) / "screenshots";
    fs::create_directories(kept);
    // mingw's copy_file refuses to overwrite, whatever the options say.
    fs::remove(kept / "windows-overlay.png");
    fs::copy_file(shot, kept / "windows-overlay.png");
    ASSERT_EQ(windows.width, linux.width);
    ASSERT_EQ(windows.height, linux.height);
    EXPECT_LE(windows.largestChannelDifference(linux), 1);
}

// A folder for one case whose path is plain ASCII, beside the tests' usual roots (whose folder
// holds a blank, accents and CJK letters); gone when the object goes.
struct AsciiFolder {
    explicit AsciiFolder(const std::string& name)
        : path(fs::absolute(fs::path(KORVID_BUILD_DIR) / "test-roots" /
                            ("ascii-" + std::to_string(GetCurrentProcessId())) / name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~AsciiFolder() {
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
    }
    AsciiFolder(const AsciiFolder&) = delete;
    AsciiFolder& operator=(const AsciiFolder&) = delete;

    fs::path path;
};

// The effects-control window as the simulator shows it, from a run on that root.
Picture effectsControlWindow(const fs::path& root) {
    const auto shot = root / "effects-control.png";
    const auto run = runPlugin(
        root,
        {korvid::test::Utf8Text(writeScenario(root, "frames 1\nmenu Korvid > Advanced > Effects control\nframes 2\n"
                                                    "screenshot " +
                                                        korvid::test::Utf8Text(shot) + "\n"))});
    EXPECT_EQ(run.exitCode, 0);
    const auto messages = run.logMessages();
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const auto& message) { return message.find("using ImGui's built-in font") != std::string::npos; }),
              0);
    return Picture::load(shot);
}

// ImGui would open the simulator's font by a narrow name, which a folder with letters outside the
// ANSI code page does not survive: the window would fall back to ImGui's own font.
TEST(WindowsPluginEndToEnd, ControlWindowsDrawInRobotoUnderANonAsciiRoot) {
    const AsciiFolder ascii("font");
    const Picture plain = effectsControlWindow(ascii.path);
    const Picture unicode = effectsControlWindow(korvid::test::freshFolder("font"));
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(unicode.empty());
    EXPECT_EQ(unicode.rgb, plain.rgb);
}

struct FaultCase {
    const char* name;
    const char* step;
    bool dumped;
    DWORD exitCode; // the fault's own, as Windows ends the process with it
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

class WindowsPluginFault : public testing::TestWithParam<FaultCase> {};

// A fault in the plug-in's own callback leaves one dump and a closed log, a stack overflow too
// (its thread has no stack left to write them); one in the simulator's code is none of the
// plug-in's business. Each ends the simulator, whose other threads run on, with the fault's code.
TEST_P(WindowsPluginFault, OnlyThePluginsOwnFaultLeavesADump) {
    const auto root = korvid::test::freshFolder(std::string("fault-") + GetParam().name);
    const auto run = runPlugin(
        root, {korvid::test::Utf8Text(writeScenario(root, std::string("frames 2\n") + GetParam().step + "\n"))});

    EXPECT_EQ(static_cast<DWORD>(run.exitCode), GetParam().exitCode);
    const auto dumps = filesIn(run.pluginFolder() / "dumps");
    const auto lines = run.logMessages();
    ASSERT_GE(lines.size(), 2u);
    if (GetParam().dumped) {
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_TRUE(korvid::test::Utf8Text(dumps[0].filename()).ends_with("_dump.dmp")) << dumps[0];
        EXPECT_EQ(firstBytes(dumps[0], 4), "MDMP");
        EXPECT_EQ(lines[lines.size() - 2], "plugin:critical Crash detected, cleaning up...");
        EXPECT_EQ(lines.back(), "logger:info End of log");
    } else {
        EXPECT_TRUE(dumps.empty());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "plugin:critical Crash detected, cleaning up..."), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowsPluginFault,
                         testing::Values(FaultCase{"plugin", "fault plugin", true, EXCEPTION_ACCESS_VIOLATION},
                                         FaultCase{"pluginStackOverflow", "fault plugin overflow", true,
                                                   EXCEPTION_STACK_OVERFLOW},
                                         FaultCase{"host", "fault host", false, EXCEPTION_ACCESS_VIOLATION}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
