#include "EngineFixture.h"

#include "fixtures/UpdaterWindowButtons.h"
#include "fixtures/WaitUntil.h"
#include "simhost/XvfbServer.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace updater::test {
namespace {

using korvid::test::Picture;
using ::testing::HasSubstr;

std::size_t colourCount(const Picture& picture) {
    std::set<unsigned> colours;
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        colours.insert(picture.rgb[i] << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2]);
    }
    return colours.size();
}

// The shipped program itself, as a user starts it: from a copy of the plug-in folder outside the
// build tree, with no library path, on an X server of its own (whose screen shows nothing else).
class UpdaterProgramTest : public EngineFixture {
protected:
    UpdaterProgramTest() {
        std::filesystem::copy(KORVID_PLUGIN_DIR, tree.pluginFolder(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // The folder's own settings, pointed at the test's server, and its own version, published.
        std::ofstream(tree.pluginFolder() / "updater.json")
            << nlohmann::json({{"versionsInfoLink", server.url("/Korvid/versions.json")}}).dump();
        const auto installed = nlohmann::json::parse(readFile(tree.pluginFolder() / "version.json"));
        publish({package(installed["buildNumber"], installed["version"], md5Hex(readFile(tree.binary())))});
    }

    ~UpdaterProgramTest() override {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }

    void start() { start(xvfb.display()); }

    void start(const std::string& display) {
        std::vector<std::string> environment = {"DISPLAY=" + display, "LD_LIBRARY_PATH=", "LIBGL_ALWAYS_SOFTWARE=1",
                                                "HOME=" + tree.rootPath().string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = (tree.workingDirectory() / "korvid_updater").string();
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, tree.workingDirectory().c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    bool running() {
        int status = 0;
        if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
            child = -1;
        }
        return child > 0;
    }

    // Grabs the window's corner of the screen into the file with the demo's grabber; empty when it failed.
    Picture snapshot(const std::filesystem::path& path) const {
        const std::string command = "DISPLAY=" + xvfb.display() +
                                    " '" KORVID_BUILD_DIR "/updater/updater_demo_snapshot' '" + path.string() +
                                    "' 600 400";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
        return Picture::load(path);
    }

    // Waits for the end; the exit code, or -1 for a signal.
    int exitCode() {
        int status = 0;
        if (child <= 0 || waitpid(child, &status, 0) != child) {
            return -1;
        }
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path console() const { return tree.rootPath() / "console.txt"; }

    simhost::XvfbServer xvfb;
    pid_t child = -1;
};

TEST_F(UpdaterProgramTest, StartsFromACopyOfThePluginFolderAndShowsItsFirstView) {
    start();
    const auto folder = std::filesystem::path(KORVID_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    const auto screenshot = folder / "updater-program-up-to-date.png";
    // The answer is drawn on the frames after it arrived: the up-to-date view's "Update anyway".
    Picture shown;
    const bool answerShown = korvid::test::waitUntil(
        [&] {
            shown = snapshot(screenshot);
            return !running() || korvid::test::updater_window::plainButton()(shown).has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(100));
    ASSERT_TRUE(running()) << readFile(console());
    EXPECT_TRUE(answerShown) << "no button drawn";
    EXPECT_EQ(server.requestCount("/Korvid/versions.json"), 1);
    EXPECT_GT(colourCount(shown), 8u) << "the window drew nothing";
    EXPECT_THAT(readFile(console()), HasSubstr("Trusting the certificates in"));
}

// A window that cannot open ends the program with the reason in its log and on stderr, where a
// user who started it from a terminal sees it.
TEST_F(UpdaterProgramTest, AStartWithoutADisplaySaysWhyAndEnds) {
    start("");
    EXPECT_EQ(exitCode(), 1);
    const std::string console = readFile(this->console());
    const std::string message = "The updater cannot start: Cannot open a window: no display";
    EXPECT_THAT(console, HasSubstr("SEVERE ")) << console;
    EXPECT_THAT(console, HasSubstr("[caller info not available] " + message + "\n")) << console;
    EXPECT_THAT(console, HasSubstr("korvid_updater: " + message + "\n")) << console;
}

} // namespace
} // namespace updater::test
