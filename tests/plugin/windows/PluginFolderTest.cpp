// The plug-in's own files in folders whose names hold a blank, accents and CJK letters, which the
// simulator reports as UTF-8 text.
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "plugin/Config.h"
#include "plugin/GlLoader.h"
#include "plugin/Preset.h"
#include "plugin/UpdaterLaunch.h"
#include "plugin/XpEnvironment.h"

#include "foundation/TemporaryFolder.h"
#include "platform/windows/XplmStub.h"

#include <gtest/gtest.h>

#include <io.h>
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvid::test::readFile;
using korvid::test::TemporaryFolder;

class PluginFolderTest : public testing::Test {
protected:
    void SetUp() override {
        root = simulator.path() / u8"X-Plane 12 Prüfung 東京";
        plugin = root / "Resources" / "plugins" / u8"Korvid é";
        // The system path ends in a separator, as the simulator reports it.
        xplm_stub::setSystemPath(util::Utf8FromPath(root) + "\\");
        // The reported file lies in a platform subfolder, so the plug-in's folder is two levels
        // above it.
        xplm_stub::setPluginFilePath(util::Utf8FromPath(plugin / "win_x64" / "Korvid.xpl"));
        fs::create_directories(plugin / "win_x64");
    }
    void TearDown() override {
        // logText() may already have stopped the logger. If not, it is stopped here, before the
        // temporary folder is destroyed, because Windows does not normally delete a file that is
        // still open.
        if (logger::instance().isInitialized()) {
            logger::teardown();
        }
    }

    // The one log file the logger wrote into the plug-in's "logs" folder, after it stopped.
    std::string logText() {
        // Stopping first makes the text complete, including the closing line; the logger still
        // knows the file's path afterwards.
        logger::teardown();
        return readFile(logger::instance().currentLogFile());
    }

    TemporaryFolder simulator;
    fs::path root;
    fs::path plugin;
    // Constructed before SetUp has told the stub its paths, so a path may be asked for only from
    // the test body onwards.
    korvid::XpEnvironment environment;
};

TEST_F(PluginFolderTest, TheEnvironmentTurnsTheSimulatorsTextIntoTheRealFolders) {
    EXPECT_EQ(environment.getPluginPath(), plugin);
    // Appending an empty name adds the trailing separator, and normalizing both sides evens out
    // mixed slashes.
    EXPECT_EQ(environment.getXPlaneRootPath().lexically_normal(), (root / "").lexically_normal());
    // Compared as wide text, since path equality on Windows accepts either slash and would miss a
    // wrong separator.
    EXPECT_EQ(environment.getUpdaterPath().wstring(), plugin.wstring() + L"\\updater\\windows\\korvid_updater.exe");
}

TEST_F(PluginFolderTest, TheLogIsWrittenAndPrunedInThePluginsLogsFolder) {
    const fs::path logs = environment.getPluginPath() / "logs";
    fs::create_directories(logs);
    // Makes twelve old logs that differ in one letter, from "a" to "l".
    for (int older = 0; older < 12; ++older) {
        std::ofstream(logs / (u8"ältere 東京 " + std::u8string(1, char8_t(u8'a' + older)) + u8"-log.txt")) << "old";
    }
    logger::init(logs);
    logger::log(logger::Level::info, "plugin", "Loading preset {}", "Vol de nuit 東京");
    const std::string text = logText();

    EXPECT_NE(text.find("[logger:info] Logger wakes up"), std::string::npos);
    EXPECT_NE(text.find("[plugin:info] Loading preset Vol de nuit 東京"), std::string::npos);
    EXPECT_NE(text.find("[logger:info] End of log"), std::string::npos);
    EXPECT_EQ(logger::instance().currentLogFile().parent_path(), logs);
    // Twelve old files and the new one make thirteen, of which pruning leaves ten. The earlier
    // checks read the new log, so it is among those kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(logs), fs::directory_iterator()), 10);
}

// The updater starts as a process of its own at a hand-over: it must not get the log's handle.
TEST_F(PluginFolderTest, TheLogFilesHandleIsNotInheritable) {
    logger::init(plugin / "logs");
    const fs::path log = logger::instance().currentLogFile();
    int found = 0;
    // The logger does not expose its handle, so the test looks through the C runtime's descriptors
    // for the one whose file has the log's name.
    for (int descriptor = 0; descriptor < 256; ++descriptor) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
        // 32768 characters hold the longest path Windows supports, so no second call with a larger
        // buffer is needed.
        std::wstring name(32768, L'\0');
        if (handle == INVALID_HANDLE_VALUE ||
            GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0) == 0) {
            continue;
        }
        // Cuts the buffer at the terminating null; otherwise the file name would carry the unused
        // zeros and never match.
        name.resize(wcslen(name.c_str()));
        // Only the file names are compared, because the path obtained from a handle has a prefix
        // that the logger's path lacks.
        if (fs::path(name).filename() != log.filename()) {
            continue;
        }
        ++found;
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(handle, &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << util::Utf8FromPath(log);
    }
    // Without this count the test would pass even if the loop never met the log file.
    EXPECT_EQ(found, 1) << "the log's handle among the open files";
    logger::log(logger::Level::info, "plugin", "still written");
    EXPECT_NE(logText().find("[plugin:info] still written"), std::string::npos);
}

TEST_F(PluginFolderTest, SettingsAndAPresetRoundTripUnderThePreferencesFolder) {
    logger::init(plugin / "logs");
    korvid::Config settings;
    settings.usePostWindowCallback = true;
    ASSERT_TRUE(settings.saveToFile(environment.getConfigFilePath()));
    korvid::Preset preset;
    preset.json["Sepia"]["active"] = true;
    const fs::path presetFile = environment.getCustomPresetsPath() / u8"Vol de nuit 東京.kvd.json";
    ASSERT_TRUE(preset.saveToFile(presetFile));

    korvid::Config readSettings;
    // The path is spelled out here instead of taken from the environment, so the test also fixes
    // where the settings are stored.
    ASSERT_TRUE(readSettings.loadFromFile(root / "Output" / "preferences" / "Korvid" / "config.json"));
    EXPECT_TRUE(readSettings.usePostWindowCallback);
    korvid::Preset readPreset;
    ASSERT_TRUE(readPreset.loadFromFile(presetFile));
    EXPECT_EQ(readPreset.json, preset.json);
    // The name is read back from the directory, so it shows what was really stored on disk. Both
    // extensions are dropped: "Vol de nuit 東京.kvd.json" becomes "Vol de nuit 東京".
    EXPECT_EQ(util::GetRootFileStem(fs::directory_iterator(presetFile.parent_path())->path()), "Vol de nuit 東京");
}

// The process has the system's opengl32.dll but no current context: the start must fail there.
TEST(GlLoaderWindows, WithoutACurrentContextTheEntryPointsDoNotLoad) {
    // Shows that the library itself is present, so the failure on the next line comes from the
    // missing context.
    EXPECT_TRUE(korvid::HasSystemGl());
    EXPECT_FALSE(korvid::LoadGlEntryPoints());
}

// Describes what lies at the updater's place before the start and which Windows error code, as
// text, the log must name. File content is only useful together with makeFolder, because the
// stream does not create folders.
struct FailedStart {
    const char* what;
    bool makeFolder;
    const char* fileContent; // nullptr: no file
    const char* code;

    friend void PrintTo(const FailedStart& start, std::ostream* out) { *out << start.what; }
};

class UpdaterHandOverTest : public PluginFolderTest, public testing::WithParamInterface<FailedStart> {};

TEST_P(UpdaterHandOverTest, AFailedStartIsLoggedWithThePathAndTheSystemsReason) {
    const fs::path updater = environment.getUpdaterPath();
    if (GetParam().makeFolder) {
        fs::create_directories(updater.parent_path());
    }
    if (GetParam().fileContent != nullptr) {
        std::ofstream(updater, std::ios::binary) << GetParam().fileContent;
    }
    logger::init(plugin / "logs");
    // Returns here because every case makes the start fail; the reason can then be read only from
    // the log.
    korvid::handOverToUpdater(updater);
    const std::string text = logText();

    const std::string expected =
        "[updater:error] Cannot start the updater " + util::Utf8FromPath(updater) + ": error " + GetParam().code + ": ";
    const std::size_t line = text.find(expected);
    // Stops the test if the message is missing, since the next check computes a position from it.
    ASSERT_NE(line, std::string::npos) << text;
    // The system's text follows, on the same line.
    EXPECT_NE(text.at(line + expected.size()), '\n');
}

// The codes tell the failures apart: 267 is an invalid directory, reported when the folder to
// start in does not exist; 2 is a file that was not found in an existing folder; 193 is a file
// that is not a valid program.
INSTANTIATE_TEST_SUITE_P(Windows, UpdaterHandOverTest,
                         testing::Values(FailedStart{"NoUpdaterFolder", false, nullptr, "267"},
                                         FailedStart{"NoProgram", true, nullptr, "2"},
                                         FailedStart{"NotAProgram", true, "plain text, no program", "193"}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
