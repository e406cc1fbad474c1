// A real plug-in folder, killed at representative calls of an install of its next build: after
// the next start the simulator loads the plug-in from the folder as it stands.
#include "ChildProcess.h"
#include "EngineFixture.h"
#include "fixtures/SimhostRun.h"

#include "updater/package/md5.h"

#include <gmock/gmock.h>

#include <csignal>
#include <sys/wait.h>

namespace updater::test {
namespace {

// Installs build 6 over build 5 in a child process that kills itself at a chosen call, then starts
// again in the parent and has the simulator load what is left on disk. The constructor lays out
// the folder and publishes both builds; the test then loads, so that the child begins with an
// update on offer, and calls killBefore. A fresh engine loads next, and the simulator runs last,
// on the folder that load leaves. The binary found there, old or new, decides which state the
// engine must report.
class SimhostLoadTest : public EngineFixture {
protected:
    // The tests' build of the plug-in as build 5, and the same files as build 6, its binary given
    // bytes past its end so that the two differ and both load.
    SimhostLoadTest() {
        const std::filesystem::path shipped = std::filesystem::path(KORVID_LOOPBACK_PLUGIN_DIR);
        // Comes first: the digest published for build 5 is read from the binary this call puts in
        // the tree.
        layOutBuild5();
        ZipBuilder next;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped)) {
            const auto relative = entry.path().lexically_relative(shipped).generic_string();
            if (!entry.is_regular_file() || relative.find("updater") != std::string::npos) {
                continue;
            }
            std::string bytes = readFile(entry.path());
            if (relative == std::string(binaryFolder) + "/Korvid.xpl") {
                bytes += "build 6";
                newBinary = bytes;
            }
            next.file("Korvid/" + relative, relative == "version.json" ? versionJson(6) : bytes);
        }
        const std::string archive = next.bytes();
        server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive});
        publish({package(5, "1.0.5", md5Hex(readFile(tree.binary()))),
                 package(6, "1.0.6", md5Hex(newBinary), server.url("/Korvid/package.zip"), md5Hex(archive))});
    }

    void layOutBuild5() {
        for (const auto& entry : std::filesystem::directory_iterator(tree.pluginFolder())) {
            if (entry.path().filename() != "updater") {
                std::filesystem::remove_all(entry.path());
            }
        }
        const std::filesystem::path shipped = std::filesystem::path(KORVID_LOOPBACK_PLUGIN_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            // The test's own updater folder and settings stay: they point at its server.
            if (entry.path().filename().string().find("updater") == std::string::npos) {
                std::filesystem::copy(entry.path(), tree.pluginFolder() / entry.path().filename(),
                                      std::filesystem::copy_options::recursive);
            }
        }
        // After the copy, which could otherwise put the shipped version.json over it.
        tree.writeVersion("1.0.5", 5);
    }

    // The install in a child, killed just before the first call the predicate picks.
    void killBefore(const std::function<bool(std::string_view, const std::filesystem::path&)>& picked) {
        // The hook is set and the update run in the child alone; the parent's engine keeps the
        // state it had before the kill.
        ChildProcess child([this, &picked] {
            beforeInstallCall = [&picked](std::string_view call, const std::filesystem::path& path) {
                // SIGKILL cannot be caught, so no destructor or clean-up runs in the child.
                if (picked(call, path)) {
                    ::raise(SIGKILL);
                }
                return std::error_code();
            };
            update();
            return std::string("ran to its end");
        });
        const int status = child.wait();
        // A child whose predicate matched no call exits normally and fails here, so a finished
        // install cannot pass for a killed one.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << child.output();
    }

    korvid::test::SimhostRun loadInSimulator() const {
        const auto root = tree.pluginsFolder().parent_path() / "simulator";
        std::filesystem::create_directories(root);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the simulator reads it.
        std::ofstream(root / "scenario.txt") << "frames 1\n";
        return korvid::test::SimhostRun::run(
            root, {"--plugin", korvid::test::Utf8Text(tree.binary()), korvid::test::Utf8Text(root / "scenario.txt")});
    }

    std::string newBinary;
};

// The first call that matches ends the child: with "unlink" and an empty path, that is the first
// unlink the install comes to.
struct KillPoint {
    const char* label;
    const char* call;
    // Relative to the plug-in folder; empty for any path.
    std::string path;
};

void PrintTo(const KillPoint& point, std::ostream* out) {
    *out << point.label;
}

class KilledInstallTest : public SimhostLoadTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledInstallTest, TheNextStartLeavesAPlugInTheSimulatorLoads) {
    const KillPoint& point = GetParam();
    const auto loaded = load();
    ASSERT_TRUE(loaded.result.data) << loaded.result.message.value_or("") << loaded.error.value_or("");
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);
    killBefore([&](std::string_view call, const std::filesystem::path& path) {
        return call == point.call && (point.path.empty() || path == tree.pluginFolder() / point.path);
    });

    // Dropping the engine makes the next load build a new one, which meets the folder as the
    // killed child left it.
    updater.reset();
    ASSERT_TRUE(load().result.data);
    const std::string binary = readFile(tree.binary());
    EXPECT_TRUE(binary == newBinary ||
                md5Hex(binary) ==
                    md5Hex(readFile(std::filesystem::path(KORVID_LOOPBACK_PLUGIN_DIR) / binaryFolder / "Korvid.xpl")));
    // With the new binary in place nothing is left to install; with the old one, build 6 must be
    // on offer again.
    EXPECT_EQ(engine().state(), binary == newBinary ? UpdateState::upToDate : UpdateState::updateAvailable);

    const auto run = loadInSimulator();
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.report["plugins"].empty());
    // 1 is what XPluginStart and XPluginEnable return on success.
    EXPECT_EQ(run.report["plugins"][0]["startResult"], 1);
    EXPECT_EQ(run.report["plugins"][0]["enableResult"], 1);
}

// Each label becomes part of a test's name, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AtRepresentativeCalls, KilledInstallTest,
                         ::testing::Values(KillPoint{"BeforeTheRecord", "close", ""},
                                           KillPoint{"AtTheBinarysRename", "rename",
                                                     std::string(binaryFolder) + "/Korvid.xpl"},
                                           KillPoint{"AtTheVersionFilesRename", "rename", "version.json"},
                                           KillPoint{"WhileTheStagingFolderIsCleared", "unlink", ""}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.label); });

} // namespace
} // namespace updater::test
