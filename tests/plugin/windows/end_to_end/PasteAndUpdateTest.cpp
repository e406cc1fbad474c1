// The Windows plug-in in simhost.exe under wine, where it meets Windows itself: a paste from the
// system's clipboard into the preset name, and the hand-over to the updater as a new process.
#include "fixtures/FolderFiles.h"
#include "fixtures/NextBuild.h"
#include "fixtures/Picture.h"
#include "fixtures/PresetDocument.h"
#include "fixtures/ReleasedBuilds.h"
#include "fixtures/SimhostRun.h"
#include "fixtures/UpdateDocumentServer.h"
#include "fixtures/UpdaterStateAtStart.h"
#include "fixtures/UpdaterWindowButtons.h"
#include "fixtures/UserRootCertificate.h"
#include "fixtures/WaitUntil.h"
#include "fixtures/WholeFile.h"
#include "ui/OverlayRunFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using korvid::test::ColourArea;
using korvid::test::OverlayRoot;
using korvid::test::Picture;
using korvid::test::PixelBox;
using korvid::test::SimhostRun;
using korvid::test::SimhostScenario;
using korvid::test::waitUntil;

namespace {

fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The path a log message names after its text, e.g. "Preset saved to ".
std::vector<fs::path> pathsAfter(const std::vector<std::string>& messages, const std::string& text) {
    std::vector<fs::path> paths;
    for (const auto& message : messages) {
        if (const auto at = message.find(text); at != std::string::npos) {
            paths.push_back(fromUtf8(message.substr(at + text.size())));
        }
    }
    return paths;
}

// Accents, blanks and CJK letters, which the clipboard's ANSI form would not keep.
const std::string kPastedName = "Caf\xC3\xA9 Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";

OverlayRoot rootWithLastUsedSepia(const std::string& name) {
    OverlayRoot root = OverlayRoot::fresh(name);
    root.setLastUsed(korvid::test::presetWith({{"Sepia", {{"uIntensity", 1.0}}}}));
    return root;
}

// Ctrl+V as its character, or as NUL with only the virtual key of V.
class WindowsPaste : public testing::TestWithParam<bool> {};

TEST_P(WindowsPaste, TextPastedIntoThePresetNameSavesAndListsAPresetOfThatExactName) {
    const bool asNul = GetParam();
    const OverlayRoot root = rootWithLastUsedSepia(asNul ? "paste-as-nul" : "paste");
    SimhostScenario scenario = korvid::test::preset_bar::withNameEntryFocused();
    scenario.line("clipboard " + kPastedName);
    asNul ? scenario.pasteAsNul() : scenario.paste();
    scenario.frames(1);
    korvid::test::preset_bar::confirmAndTake(scenario, root.shot("saved.png"));
    const auto run = root.run(scenario);
    ASSERT_EQ(run.exitCode, 0);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(root.customPresets())) {
        files.push_back(korvid::test::Utf8Text(entry.path().filename()));
    }
    EXPECT_EQ(files, std::vector<std::string>{kPastedName + ".kvd.json"});
    const fs::path file = root.customPresets() / fromUtf8(kPastedName + ".kvd.json");
    const auto saved = pathsAfter(run.logMessages(), "Preset saved to ");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(fs::equivalent(saved.front(), file)) << korvid::test::Utf8Text(saved.front());

    // Listed and selected under that name: the frame equals that of a run in which the file was
    // there from the start and its name was chosen through a quick-preset slot.
    const OverlayRoot reference = rootWithLastUsedSepia(asNul ? "paste-as-nul-reference" : "paste-reference");
    fs::create_directories(reference.customPresets());
    fs::copy_file(file, reference.customPresets() / file.filename());
    reference.setQuickPreset(kPastedName);
    SimhostScenario choosing = korvid::test::preset_bar::withPresetPanelOpen();
    choosing.command("Korvid/quick_preset/01").moveTo(korvid::test::preset_bar::kNowhere);
    choosing.frames(scenario.frameCount() - choosing.frameCount()).screenshot(reference.shot("chosen.png"));
    ASSERT_EQ(reference.run(choosing).exitCode, 0);
    const Picture pasted = Picture::load(root.shot("saved.png"));
    ASSERT_FALSE(pasted.empty());
    EXPECT_EQ(pasted.rgb, Picture::load(reference.shot("chosen.png")).rgb);
}

INSTANTIATE_TEST_SUITE_P(CtrlV, WindowsPaste, testing::Bool(),
                         [](const auto& info) { return info.param ? "AsNulWithTheVirtualKeyV" : "AsItsCharacter"; });

// "Aircraft" saves under the aircraft's own file name, accents and CJK letters kept, through the
// system's wide-character file calls, and the next plane load of that aircraft applies it again.
TEST(WindowsAircraftPreset, ANonAsciiAircraftsPresetIsSavedUnderItsNameAndLoadedAgain) {
    const std::string aircraft = "Caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.acf";
    const OverlayRoot root = rootWithLastUsedSepia("aircraft-non-ascii");
    SimhostScenario saving = korvid::test::preset_bar::withNameEntryFocused();
    saving.line("aircraft " + aircraft).frames(1).type("Aircraft");
    korvid::test::preset_bar::confirmAndTake(saving, root.shot("saved.png"));
    ASSERT_EQ(root.run(saving).exitCode, 0);
    const fs::path aircraftPresets = root.sim() / "Output/preferences/Korvid/presets/aircrafts";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(aircraftPresets)) {
        files.push_back(korvid::test::Utf8Text(entry.path().filename()));
    }
    EXPECT_EQ(files, std::vector<std::string>{aircraft + ".kvd.json"});

    // Another last-used look; the plane load brings the saved sepia back.
    root.setLastUsed(korvid::test::presetWith({{"Vignette", {{"uIntensity", 1.0}}}}));
    SimhostScenario loading;
    loading.frames(1).line("aircraft " + aircraft).frames(1);
    ASSERT_EQ(root.run(loading).exitCode, 0);
    const auto lastUsed = root.read(root.sim() / "Resources/plugins/Korvid/last.kvd.json");
    EXPECT_TRUE(lastUsed.value("Sepia", nlohmann::json::object()).value("active", false));
    EXPECT_FALSE(lastUsed.value("Vignette", nlohmann::json::object()).value("active", false));
}

// ---------------------------------------------------------------------------------------------
// The update bar's "Exit & Update"

constexpr korvid::test::Rgb kActionAmber{255, 180, 0};

// For each of the stand-in's files.
constexpr std::chrono::seconds kStandInDeadline{60};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a whole HTTP answer into the probe server's folder, which hands out its files as they are.
void serveFromProbe(const std::string& name, const std::string& contentType, const std::string& body) {
    const fs::path served = fs::path(KORVID_TEST_UPDATE_DIR) / "www/Korvid" / name;
    fs::create_directories(served.parent_path());
    std::ofstream(served, std::ios::binary) << "HTTP/1.0 200 ok\r\nContent-Type: " << contentType
                                            << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n\r\n"
                                            << body;
}

// The update-served build in a plug-in folder of the case's own, which simhost copies into the
// simulator's plug-ins folder; the updater goes beside it there, as a user's folder holds it.
class WindowsHandOver : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(source / korvid::test::kPluginPlatformFolder);
        fs::copy_file(SimhostRun::updateServedPluginBinary(),
                      source / korvid::test::kPluginPlatformFolder / "Korvid.xpl");
        fs::copy(SimhostRun::updateServedPluginBinary().parent_path().parent_path() / "presets", source / "presets",
                 fs::copy_options::recursive);
        fs::create_directories(source / "updater/windows");
    }

    // The update document on the port the update-served build asks, announcing build 11.
    korvid::test::DocumentServer documents{{{200, R"({"buildNumber": 11})"}}, KORVID_TEST_DOCUMENT_PORT};
    // The probe's certificate, trusted as a Windows user trusts one.
    korvid::test::UserRootCertificate trustedProbe{readFile(fs::path(KORVID_TEST_UPDATE_DIR) / "ca.pem")};
    fs::path source = korvid::test::freshFolder("hand-over-plugin") / "Korvid";
    fs::path root = korvid::test::freshFolder("hand-over");

    // The plug-in folder's name in the plug-ins folder: the build's, or one the user gave a copy.
    std::string pluginFolderName = "Korvid";

    fs::path pluginsFolder() const { return root / "Resources/plugins"; }
    fs::path pluginFolder() const { return pluginsFolder() / pluginFolderName; }
    fs::path updaterFolder() const { return pluginFolder() / "updater/windows"; }
    fs::path updater() const { return updaterFolder() / "korvid_updater.exe"; }

    SimhostRun run(const fs::path& simulator, const std::string& steps) const {
        std::ofstream(simulator / "scenario.txt") << steps;
        auto run = SimhostRun::run(simulator, {"--plugin", korvid::test::Utf8Text(plugin),
                                               korvid::test::Utf8Text(simulator / "scenario.txt")});
        run.pluginFolderName = pluginFolderName;
        return run;
    }

    // The binary simhost installs with its folder: the case's own, or another.
    fs::path plugin = source / korvid::test::kPluginPlatformFolder / "Korvid.xpl";

    // Where the bar's action shows at enable, found in a run of its own on the same root.
    ColourArea shownAction() const {
        const auto shot = root / "frame.png";
        EXPECT_EQ(run(root, "frames 3\nscreenshot " + korvid::test::Utf8Text(shot) + "\n").exitCode, 0);
        const Picture picture = Picture::load(shot);
        if (picture.empty()) {
            ADD_FAILURE() << "no screenshot";
            return {};
        }
        // The overlay's bars lie along the top left.
        const auto action =
            ColourArea::of(picture, kActionAmber, PixelBox{0, picture.height / 2, picture.width / 2, picture.height});
        EXPECT_GT(action.pixels, 2000) << "no \"Exit & Update\" (is the probe served and trusted?)";
        return action;
    }

    std::vector<fs::path> writtenAtDisable() const {
        return {root / "Output/preferences/Korvid/config.json", pluginFolder() / "last.kvd.json",
                root / "Output/preferences/Korvid/quick_presets.json"};
    }

    SimhostRun clickAction() const {
        const auto action = shownAction();
        const int x = (action.box.left + action.box.right) / 2;
        const int y = (action.box.bottom + action.box.top) / 2;
        // What the first run's disable wrote; the click's run must write it again.
        for (const auto& file : writtenAtDisable()) {
            fs::remove(file);
        }
        return run(root, "frames 3\nclick " + std::to_string(x) + " " + std::to_string(y) + "\nframes 2\n");
    }

    void expectFilesWrittenAndQuitBegunOnce(const SimhostRun& clicked) const {
        for (const auto& file : writtenAtDisable()) {
            EXPECT_TRUE(fs::is_regular_file(file)) << korvid::test::Utf8Text(file);
        }
        const auto& begun = clicked.report["simulatorCommands"];
        EXPECT_EQ(std::count(begun.begin(), begun.end(), "sim/operation/quit"), 1) << begun.dump();
    }
};

// The update check as the shipped build makes it: no trust file, none in the environment (the
// build machine's SSL_CERT_FILE stays out of wine), the probe's certificate in the user's root
// store, and the document over HTTPS too, from the probe's server, as an "updateInfoLink" may ask.
TEST_F(WindowsHandOver, TheUpdateCheckOverHttpsTrustsTheSystemsStore) {
    ASSERT_EQ(_wgetenv(L"SSL_CERT_FILE"), nullptr);
    ASSERT_EQ(_wgetenv(L"SSL_CERT_DIR"), nullptr);
    serveFromProbe("current.json", "application/json", R"({"buildNumber": 12})");
    std::ofstream(source / "updater/windows/config.json")
        << R"({"updateInfoLink": "https://127.0.0.1:)" << KORVID_TEST_PROBE_PORT << R"(/Korvid/current.json"})";

    const auto simulator = korvid::test::freshFolder("update-check-https");
    const auto checked = run(simulator, "frames 2\n");
    ASSERT_EQ(checked.exitCode, 0);
    const auto messages = checked.logMessages();
    for (const char* expected :
         {"util:debug icheck 200", "updater:debug 200", "updater:info Update available: 12 > 10"}) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end()) << expected;
    }
    EXPECT_TRUE(documents.askedPaths().empty()) << "the HTTP default was asked instead";
}

TEST_F(WindowsHandOver, StartsTheUpdaterInItsFolderAndTheSimulatorQuits) {
    fs::copy_file(KORVID_UPDATER_STAND_IN, source / "updater/windows/korvid_updater.exe");
    const auto clicked = clickAction();
    ASSERT_EQ(clicked.exitCode, 0);

    // The stand-in records its path, folder and arguments, then waits to be released.
    const auto recorded = korvid::test::readOnceWritten(updaterFolder() / "record.txt", kStandInDeadline);
    ASSERT_TRUE(recorded) << "the stand-in never ran";
    const auto record = korvid::test::linesOf(*recorded);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_TRUE(fs::equivalent(fromUtf8(record[0]), updater())) << record[0];
    EXPECT_TRUE(fs::equivalent(fromUtf8(record[1]), updaterFolder())) << record[1];
    EXPECT_EQ(record[2], "1");
    EXPECT_TRUE(fs::equivalent(fromUtf8(record[3]), updater())) << record[3];
    // simhost ended while the stand-in still waited: the plug-in did not wait for it.
    EXPECT_FALSE(fs::exists(updaterFolder() / "finished.txt"));
    std::ofstream(updaterFolder() / "release") << "";
    EXPECT_EQ(korvid::test::readOnceWritten(updaterFolder() / "finished.txt", kStandInDeadline), "released\n");
    expectFilesWrittenAndQuitBegunOnce(clicked);
    const auto messages = clicked.logMessages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const auto& message) { return message.starts_with("updater:error"); }),
              0);
}

TEST_F(WindowsHandOver, WithoutAProgramLogsWhyAndTheSimulatorQuits) {
    const auto clicked = clickAction();
    ASSERT_EQ(clicked.exitCode, 0);

    expectFilesWrittenAndQuitBegunOnce(clicked);
    std::vector<std::string> errors;
    for (const auto& message : clicked.logMessages()) {
        if (message.starts_with("updater:error")) {
            errors.push_back(message);
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    // The program's path, then the system's code and text for a missing file.
    const std::string start = "updater:error Cannot start the updater ";
    const auto reasonAt = errors[0].find(": error 2: ");
    ASSERT_TRUE(errors[0].starts_with(start) && reasonAt != std::string::npos) << errors[0];
    EXPECT_EQ(fromUtf8(errors[0].substr(start.size(), reasonAt - start.size())).lexically_normal(),
              updater().lexically_normal())
        << errors[0];
    EXPECT_GT(errors[0].size(), reasonAt + std::string(": error 2: ").size()) << errors[0];
}

// ---------------------------------------------------------------------------------------------
// "Exit & Update" to the installed update, as a user meets it: build N's two-system folder as the
// build lays it out (the shipped updaters, "version.json" and "updater.json" in it, nothing added),
// under its own name or copied in under another, and N+1 as the release tool published it (the
// publish_releases_for_tests fixture, run on the build machine).

constexpr std::chrono::seconds kUpdaterDeadline{60};

// The program a process runs, or an empty path when it cannot be asked.
fs::path programOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = std::size(image);
    const bool asked = QueryFullProcessImageNameW(process, 0, image, &size) != FALSE;
    CloseHandle(process);
    return asked ? fs::path(image) : fs::path();
}

// The window titled "Korvid Updater" whose process runs `program`, or none. Every test program of
// the wine prefix shares one desktop, where other tests' updaters show windows of that title too.
HWND updaterWindowOf(const fs::path& program) {
    struct Search {
        const fs::path& program;
        HWND found;
    } search{program, nullptr};
    EnumWindows(
        [](HWND window, LPARAM argument) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(argument);
            wchar_t title[32] = {};
            GetWindowTextW(window, title, std::size(title));
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            std::error_code ignored;
            if (std::wstring_view(title) == L"Korvid Updater" &&
                fs::equivalent(programOf(processId), search.program, ignored)) {
                search.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// True once the window's process has ended, false when it still runs at the deadline.
bool processEndsWithin(HWND window, std::chrono::milliseconds deadline) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) {
        return !IsWindow(window);
    }
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// The name the folder is copied in under; empty for the folder as simhost installs it.
class WindowsExitAndUpdate : public WindowsHandOver, public testing::WithParamInterface<std::string> {
protected:
    void TearDown() override {
        // An updater left running by a failed case goes with it.
        if (HWND window = updaterWindowOf(updater())) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            processEndsWithin(window, kUpdaterDeadline);
        }
    }

    static fs::path releasedBuilds() { return fs::path(KORVID_RELEASED_BUILDS_DIR); }
    static fs::path releasedFolder() { return releasedBuilds() / "build-n/Korvid"; }

    // Build N+1 on the probe's HTTPS server, each file as the release tool wrote it; its version
    // file comes back.
    static nlohmann::json publishNextBuild() {
        for (const auto& entry : fs::directory_iterator(releasedBuilds() / "site/Korvid")) {
            const auto name = entry.path().filename().string();
            serveFromProbe(name, name.ends_with(".json") ? "application/json" : "application/zip",
                           readFile(entry.path()));
        }
        return korvid::test::ReleasedBuilds::readJson(releasedBuilds() / "build-n+1/Korvid/version.json");
    }

    int installedBuild() const { return korvid::test::NextBuild::buildIn(pluginFolder()); }
};

TEST_P(WindowsExitAndUpdate, TheFolderInstallsTheNextBuildThroughItsUpdaterIntoItselfAndIsEnabledAfterwards) {
    ASSERT_EQ(updaterWindowOf(updater()), nullptr) << "an earlier run's updater is open still";
    // Loaded where it is, as simhost loads a plug-in already in the plug-ins folder.
    if (!GetParam().empty()) {
        pluginFolderName = GetParam();
    }
    fs::create_directories(pluginsFolder());
    fs::copy(releasedFolder(), pluginFolder(), fs::copy_options::recursive);
    plugin = pluginFolder() / korvid::test::kPluginPlatformFolder / "Korvid.xpl";
    const auto next = publishNextBuild();
    ASSERT_EQ(next["buildNumber"], 11) << "the update document announces build 11";

    // The simulator quits; the updater runs on as a process of its own.
    const auto clicked = clickAction();
    const auto versionWritten = korvid::test::NextBuild::versionWritten(pluginFolder());
    ASSERT_EQ(clicked.exitCode, 0);
    expectFilesWrittenAndQuitBegunOnce(clicked);
    const auto messages = clicked.logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "updater:info Update available: 11 > 10"), messages.end());
    ASSERT_TRUE(waitUntil([&] { return updaterWindowOf(updater()) != nullptr; }, kUpdaterDeadline))
        << "the updater's window never showed";

    namespace window = korvid::test::updater_window;
    const korvid::test::ScreenPointer pointer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(window::clickWhenShown(pointer, window::plainButton(), deadline)) << "no \"Update now\" to click";
    ASSERT_TRUE(window::clickWhenShown(pointer, window::confirmButton(), deadline)) << "no \"Confirm\" to click";
    EXPECT_TRUE(waitUntil([&] { return korvid::test::NextBuild::versionReplacedSince(pluginFolder(), versionWritten); },
                          kUpdaterDeadline));
    // Just after its time changed the replacing move may still hold the file, and wine refuses an
    // open meanwhile: read until it opens.
    nlohmann::json installed;
    EXPECT_TRUE(waitUntil(
        [&] {
            installed = korvid::test::NextBuild::readJson(pluginFolder() / "version.json");
            return !installed.is_discarded();
        },
        kUpdaterDeadline));
    EXPECT_EQ(installed, next);

    HWND updaterWindow = updaterWindowOf(updater());
    ASSERT_NE(updaterWindow, nullptr) << "the updater ended by itself";
    PostMessageW(updaterWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(processEndsWithin(updaterWindow, kUpdaterDeadline)) << "the updater runs on after its window's close";
    EXPECT_EQ(korvid::test::filesIn(pluginsFolder()), std::vector<fs::path>{pluginFolder()})
        << "no second plug-in folder beside the user's";
    EXPECT_EQ(korvid::test::updaterStateAtStart(updaterFolder()), updater::UpdateState::upToDate)
        << "the folder's updater offers the update again";
    for (const char* binary : korvid::test::ReleasedBuilds::kBinaries) {
        EXPECT_EQ(readFile(pluginFolder() / binary), readFile(releasedBuilds() / "build-n+1/Korvid" / binary))
            << binary << " is not the next build's";
    }

    // The installed folder, where it is: simhost merges nothing over it.
    plugin = pluginFolder() / korvid::test::kPluginPlatformFolder / "Korvid.xpl";
    const auto enabled = run(root, "frames 2\n");
    ASSERT_EQ(enabled.exitCode, 0);
    EXPECT_EQ(enabled.report["plugins"][0]["enableResult"], 1) << enabled.report["plugins"].dump();
    EXPECT_EQ(installedBuild(), next["buildNumber"]);
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowsExitAndUpdate, testing::Values(std::string(), std::string("Korvid-1.0.5")),
                         [](const auto& info) { return info.param.empty() ? std::string("AsBuilt") : "Renamed"; });

} // namespace
