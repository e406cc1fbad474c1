// The hand-over to the updater: the controller, linked with simhost's library, replaces a forked
// child of this program with the updater found in the plug-in folder.
#include "fixtures/SimhostFixture.h"
#include "fixtures/UpdaterStandIn.h"
#include "fixtures/WaitUntil.h"
#include "foundation/Logger.h"
#include "plugin/GlLoader.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The child's exit code when the hand-over returned to the controller.
constexpr int kReturnedToController = 7;

// Parsing runs with exceptions off, so a missing or malformed file gives a discarded value instead
// of a throw. Such a value is not an object, which is how a test can tell that a record was never
// written.
json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

// Collects the names of the entries whose "active" is true. Entries that are not objects are
// skipped first, because value() throws on them. Uniform values play no part, so two presets with
// different settings but the same effects switched on give equal sets.
std::set<std::string> activeEffects(const json& preset) {
    std::set<std::string> active;
    for (const auto& [name, entry] : preset.items()) {
        if (entry.is_object() && entry.value("active", false)) {
            active.insert(name);
        }
    }
    return active;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One controller per test process, a look and a quick-preset slot set since it was made, as the
// files written at the hand-over must show.
class UpdaterHandOver : public korvid::test::SimhostFixture {
protected:
    // Both suites share the one host and controller of the process.
    static void SetUpTestSuite() {
        // GoogleTest calls this once per suite, and the parameterized suite below inherits it. A
        // controller that already exists means the host is running and the presets are copied.
        if (controller) {
            return;
        }
        startHost("updater-hand-over");
        fs::create_directories(pluginFolder());
        // fs::copy creates only the last folder of its target, so the plug-in folder has to exist
        // before this.
        fs::copy(fs::path(KORVID_LOOPBACK_PLUGIN_DIR) / "presets", pluginFolder() / "presets",
                 fs::copy_options::recursive);
        // The logger has to be running before the first SetUp, which measures the current log
        // file.
        logger::init(pluginFolder() / "logs");
        asPlugin([] {
            auto environment = std::make_shared<korvid::XpEnvironment>();
            XPLMGetVersions(&environment->xplaneVersion, &environment->xplmVersion, &environment->hostId);
            ASSERT_TRUE(korvid::LoadGlEntryPoints());
            XpSystemService::getInstance().init();
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            controller = std::make_shared<korvid::Korvid>(environment);
        });
        host().runFrames(2);
        asPlugin([] {
            const auto& names = controller->getPresetNames();
            const auto vintage = std::find(names.begin(), names.end(), "Vintage");
            ASSERT_NE(vintage, names.end());
            // The preset is chosen by its position in the list: were "Vintage" the fourth name,
            // the iterator difference would pass 3.
            controller->onPresetSelect(static_cast<std::uint64_t>(vintage - names.begin()));
            // This changes the slot in memory only. The forked child gets a copy of that memory,
            // so the quick-preset file it writes must show the name.
            controller->getQuickPresets().json[0]["name"] = "Vintage";
        });
    }

    // Removes what an earlier case left, so that a file found afterwards can only come from this
    // case's hand-over. The updater folder goes too, since each case builds its own starting state
    // there.
    void SetUp() override {
        std::error_code ignored;
        for (const auto& file : stateFiles()) {
            fs::remove(file, ignored);
        }
        fs::remove_all(pluginFolder() / "updater", ignored);
        fs::remove(recordFile(), ignored);
        fs::remove(outcomeFile(), ignored);
        // The log stays open across all cases and cannot be deleted here, so its present length
        // marks where this case's lines begin.
        logSizeAtStart = readText(logger::instance().currentLogFile()).size();
    }

    static fs::path pluginFolder() { return host().root() / "Resources/plugins/Korvid"; }
    static fs::path updater() { return updaterFolder() / "korvid_updater"; }
    static fs::path recordFile() { return host().root() / "updater-record.json"; }
    static fs::path outcomeFile() { return host().root() / "hand-over-outcome.json"; }
    // The order counts: expectStateFilesWritten() reads the quick presets as element 2.
    static std::vector<fs::path> stateFiles() {
        const auto prefs = host().root() / "Output/preferences/Korvid";
        return {prefs / "config.json", pluginFolder() / "last.kvd.json", prefs / "quick_presets.json"};
    }

    // Runs the hand-over in a forked child, so that a successful one replaces the child only; a
    // child it returns to writes down the simulator commands begun. The exit code, or -1.
    static int handOverInChild() {
        const pid_t child = fork();
        if (child == 0) {
            // Set after the fork, so the parent's environment stays unchanged while the program
            // that replaces the child can still see the variable.
            setenv(korvid::test::kUpdaterRecordVariable, recordFile().c_str(), 1);
            // When the hand-over succeeds this call does not return, and the two statements after
            // it never run.
            asPlugin([] { controller->launchUpdater(); });
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before _Exit, which would not flush it.
            std::ofstream(outcomeFile()) << json(host().commands.simulatorActions());
            // _Exit skips static destructors and exit handlers. The child holds copies of the
            // parent's host and test state and must not tear them down or go on running tests.
            std::_Exit(kReturnedToController);
        }
        int status = 0;
        // waitpid with WNOHANG gives 0 while the child runs and its id once it has ended, so a
        // child that hangs costs 30 seconds at most instead of blocking the run.
        if (korvid::test::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(30),
                                    std::chrono::milliseconds(10))) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        kill(child, SIGKILL);
        // The blocking wait collects the killed child, so it neither stays a zombie nor touches
        // files during the next case.
        waitpid(child, &status, 0);
        return -1;
    }

    static void expectStateFilesWritten() {
        for (const auto& file : stateFiles()) {
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
        }
        const json last = readJson(pluginFolder() / "last.kvd.json");
        // Only the set of active effects is compared with the shipped preset; the next check
        // covers one value.
        EXPECT_EQ(activeEffects(last), activeEffects(readJson(pluginFolder() / "presets/Vintage.kvd.json")));
        EXPECT_FLOAT_EQ(last["Saturation"]["uniforms"]["uAdjustment"]["value"].get<float>(), 0.7f);
        EXPECT_EQ(readJson(stateFiles()[2])[0], json({{"name", "Vintage"}}));
    }

    // The updater's lines since this case began.
    std::vector<std::string> updaterLogLines() const {
        std::vector<std::string> lines;
        // The child writes to the same log file as the parent, so its lines appear here. Cutting
        // at the recorded size drops those of earlier cases.
        std::istringstream log(readText(logger::instance().currentLogFile()).substr(logSizeAtStart));
        for (std::string line; std::getline(log, line);) {
            if (line.find("[updater:") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static inline std::shared_ptr<korvid::Korvid> controller;
    std::size_t logSizeAtStart = 0;

public:
    // Does nothing if no case of these suites ran. Otherwise the controller is destroyed while the
    // logger still works, and only then is the log closed.
    static void release() {
        if (controller) {
            asPlugin([] { controller.reset(); });
            logger::teardown();
        }
    }
    static fs::path updaterFolder() { return pluginFolder() / "updater/linux"; }
    static void placeStandIn(fs::perms permissions) { korvid::test::placeUpdaterStandIn(updater(), permissions); }
};

TEST_F(UpdaterHandOver, TheUpdaterReplacesTheProcessInItsFolderWithItsPathAsOnlyArgumentAfterTheFilesAreWritten) {
    placeStandIn(fs::perms::owner_all);
    ASSERT_EQ(handOverInChild(), 0);

    const json record = readJson(recordFile());
    ASSERT_TRUE(record.is_object()) << "the stand-in never ran";
    // The folder is made canonical because a process sees its working directory with symbolic
    // links resolved.
    EXPECT_EQ(fs::path(record["workingDirectory"].get<std::string>()), fs::canonical(updaterFolder()));
    EXPECT_EQ(record["arguments"], json::array({updater().string()}));
    // The child writes this file only after launchUpdater() returns, so its absence shows that the
    // process was really replaced.
    EXPECT_FALSE(fs::exists(outcomeFile()));
    // The replaced process wrote nothing more, so these came first.
    expectStateFilesWritten();
    EXPECT_TRUE(updaterLogLines().empty());
}

// One way for the hand-over to fail. Both members are plain function pointers, so the lambdas in
// the table may not capture anything; the updater's path is handed in because it is known only
// once the host runs.
struct FailedHandOverCase {
    std::string what;
    void (*prepare)();
    // The log line's text after "[updater:error] ", given the updater's path.
    std::string (*logged)(const fs::path& updater);
};

// The controller goes before the host's GL context does.
class ControllerRelease : public ::testing::Environment {
public:
    void TearDown() override { UpdaterHandOver::release(); }
};

// Registered during static initialization, before the tests start. GoogleTest takes ownership of
// the object and calls its TearDown after the last test.
[[maybe_unused]] ::testing::Environment* const controllerRelease =
    ::testing::AddGlobalTestEnvironment(new ControllerRelease);

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FailedHandOverCase& row, std::ostream* out) {
    *out << row.what;
}

class UpdaterHandOverFailure : public UpdaterHandOver, public ::testing::WithParamInterface<FailedHandOverCase> {};

TEST_P(UpdaterHandOverFailure, IsLoggedWithTheReasonAndTheSimulatorAskedToQuit) {
    // Runs after SetUp has removed the updater folder, so the case builds on an empty place.
    GetParam().prepare();
    ASSERT_EQ(handOverInChild(), kReturnedToController);

    EXPECT_FALSE(fs::exists(recordFile())) << "the stand-in ran";
    EXPECT_EQ(readJson(outcomeFile()), json::array({"sim/operation/quit"}));
    expectStateFilesWritten();
    const auto lines = updaterLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the end of the line is compared, which leaves whatever precedes the tag free to vary.
    EXPECT_TRUE(lines[0].ends_with("[updater:error] " + GetParam().logged(updater()))) << lines[0];
}

std::string notStarted(const fs::path& updater, const std::string& reason) {
    return "Cannot start the updater " + updater.string() + ": " + reason;
}

std::string folderNotEntered(const fs::path& updater, const std::string& reason) {
    return "Cannot enter the updater's folder " + updater.parent_path().string() + ": " + reason;
}

// The folder is entered before the program is started, and the message tells which step failed.
// With an existing but empty folder the start fails; with no folder, or a file in its place,
// entering it fails. "No such file or directory" therefore appears in two cases under different
// messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterHandOverFailure,
    ::testing::Values(
        FailedHandOverCase{"missing", [] { fs::create_directories(UpdaterHandOver::updaterFolder()); },
                           [](const fs::path& updater) { return notStarted(updater, "No such file or directory"); }},
        FailedHandOverCase{"not_executable",
                           [] { UpdaterHandOver::placeStandIn(fs::perms::owner_read | fs::perms::owner_write); },
                           [](const fs::path& updater) { return notStarted(updater, "Permission denied"); }},
        FailedHandOverCase{"folder_is_a_file",
                           [] {
                               fs::create_directories(UpdaterHandOver::updaterFolder().parent_path());
                               std::ofstream(UpdaterHandOver::updaterFolder()) << "not a folder";
                           },
                           [](const fs::path& updater) { return folderNotEntered(updater, "Not a directory"); }},
        FailedHandOverCase{
            "no_updater_folder", [] {},
            [](const fs::path& updater) { return folderNotEntered(updater, "No such file or directory"); }}),
    [](const auto& info) { return info.param.what; });

} // namespace
