// From what the release tool wrote to the installed next build, on Linux: build N's two-system
// folder as the build laid it out, installed in the plug-ins folder; N and then N+1 published by
// the tool into a site folder, which a loopback HTTPS server hands out as it is; simhost offers
// the update, its "Exit & Update" hands over to the folder's updater, whose window is clicked as
// a user clicks it; afterwards both systems' binaries are N+1's and the updater finds the folder
// up to date.
#include "PublishedReleases.h"
#include "fixtures/FolderFiles.h"
#include "fixtures/Picture.h"
#include "fixtures/ReleasedBuilds.h"
#include "fixtures/ScopedVariable.h"
#include "fixtures/ScreenPointer.h"
#include "fixtures/SimhostRun.h"
#include "fixtures/UpdateBarAction.h"
#include "fixtures/UpdateDocumentServer.h"
#include "fixtures/UpdateProbeServer.h"
#include "fixtures/UpdaterStateAtStart.h"
#include "fixtures/UpdaterWindowButtons.h"
#include "simhost/XvfbServer.h"
#include "updater/package/md5.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using korvid::test::ReleasedBuilds;
using korvid::test::SimhostRun;

namespace {

// The two-system folder as the build laid it out, named by the test's registration.
fs::path releasedFolder() {
    const char* folder = std::getenv("KORVID_RELEASE_FOLDER");
    return folder == nullptr ? fs::path() : fs::path(folder);
}

TEST(ReleaseEndToEnd, TheReleasedFolderInstallsTheNextReleaseThroughItsUpdaterOnLinux) {
    ASSERT_TRUE(fs::is_directory(releasedFolder()))
        << "KORVID_RELEASE_FOLDER names no release folder: the Windows tree lays it out";
    const auto work = korvid::test::freshFolder("release-end-to-end");
    const auto builds = korvid::test::publishTwoReleases(releasedFolder(), work);
    const auto site = work / "site";
    const int next = builds.nextVersion()["buildNumber"];

    const korvid::test::UpdateProbeServer probe(site / "Korvid");
    const korvid::test::DocumentServer documents{{{200, ReleasedBuilds::bytesOf(site / "Korvid/current.json")}},
                                                 KORVID_TEST_DOCUMENT_PORT};
    const auto root = work / "root";
    const auto pluginFolder = root / "Resources/plugins/Korvid";
    fs::create_directories(pluginFolder.parent_path());
    fs::copy(builds.folder, pluginFolder, fs::copy_options::recursive);
    const auto plugin = pluginFolder / "lin_x64/Korvid.xpl";
    const auto updater = pluginFolder / "updater/linux/korvid_updater";

    // simhost offers it: the check's line, and the bar's action on the third frame.
    const auto shot = work / "offered.png";
    std::ofstream(work / "offer.txt") << "frames 3\nscreenshot " << shot.string() << "\n";
    const auto offered = SimhostRun::run(root, {"--plugin", plugin.string(), (work / "offer.txt").string()});
    ASSERT_EQ(offered.exitCode, 0);
    const auto messages = offered.logMessages();
    const auto announced = "updater:info Update available: " + std::to_string(next) + " > " + std::to_string(next - 1);
    EXPECT_NE(std::find(messages.begin(), messages.end(), announced), messages.end()) << announced;
    const auto action = korvid::test::updateBarAction(korvid::test::Picture::load(shot));
    ASSERT_GT(action.pixels, 2000) << "no \"Exit & Update\"";

    simhost::XvfbServer screen;
    const korvid::test::ScreenPointer pointer(screen.display());
    const korvid::test::ScopedVariable display("DISPLAY", screen.display());
    const korvid::test::ScopedVariable trust("SSL_CERT_FILE", korvid::test::UpdateProbeServer::caFile().string());
    const korvid::test::ScopedVariable software("LIBGL_ALWAYS_SOFTWARE", "1");
    std::ofstream(work / "click.txt") << korvid::test::clickUpdateActionScenario(action);
    korvid::test::StartedProcess simulator(
        KORVID_SIMHOST, {"--root", root.string(), "--plugin", plugin.string(), (work / "click.txt").string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(korvid::test::becomesProgram(simulator, fs::weakly_canonical(updater), deadline))
        << "simhost's process did not become the folder's updater";

    namespace window = korvid::test::updater_window;
    const auto versionFile = pluginFolder / "version.json";
    const auto versionWritten = fs::last_write_time(versionFile);
    ASSERT_TRUE(window::clickWhenShown(pointer, window::plainButton(), deadline)) << "no \"Update now\" to click";
    ASSERT_TRUE(window::clickWhenShown(pointer, window::confirmButton(), deadline)) << "no \"Confirm\" to click";
    std::error_code ignored;
    while (simulator.running() && fs::last_write_time(versionFile, ignored) == versionWritten &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(simulator.running()) << "the updater ended by itself";
    simulator.stop();

    EXPECT_EQ(ReleasedBuilds::readJson(versionFile), builds.nextVersion());
    for (const char* binary : ReleasedBuilds::kBinaries) {
        EXPECT_EQ(ReleasedBuilds::bytesOf(pluginFolder / binary), ReleasedBuilds::bytesOf(builds.nextFolder / binary))
            << binary << " is not build " << next << "'s";
    }
    EXPECT_EQ(korvid::test::updaterStateAtStart(pluginFolder / "updater/linux"), updater::UpdateState::upToDate)
        << "the Linux updater offers the update again";
    // What the Windows updater compares: the installed binary with its system's published digest.
    const auto published = ReleasedBuilds::readJson(site / "Korvid/versions.json")["versions"].back();
    EXPECT_EQ(published["version"]["buildNumber"], next);
    EXPECT_EQ(published["md5"]["windows"], updater::md5HexOfFile(pluginFolder / "win_x64/Korvid.xpl"));
    EXPECT_EQ(korvid::test::filesIn(root / "Resources/plugins"), std::vector<fs::path>{pluginFolder})
        << "no second plug-in folder beside the user's";

    // The installed folder enables.
    std::ofstream(work / "enable.txt") << "frames 2\n";
    const auto enabled = SimhostRun::run(root, {"--plugin", plugin.string(), (work / "enable.txt").string()});
    ASSERT_EQ(enabled.exitCode, 0);
    EXPECT_EQ(enabled.report["plugins"][0]["enableResult"], 1) << enabled.report["plugins"].dump();
}

} // namespace
