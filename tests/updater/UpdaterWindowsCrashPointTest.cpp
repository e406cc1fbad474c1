// An install on Windows ended abruptly at any one of its file-system calls (the process terminated
// there, as the task manager or a power cut would end it: no destructor, no clean-up) leaves every
// name of the installed build in place, and the next start ends in one whole build, old or new,
// with the window's ordinary view of it. The install runs in a second run of this program.
#include "CrashPointFixture.h"

#include "platform/windows/ChildProcess.h"
#include "platform/windows/WindowsTestMain.h"

#include <windows.h>

#include <string>

namespace updater::test {
namespace {

constexpr const wchar_t* killedChildFlag = L"--killed-child";
// What a child that ended itself at its call exits with; a run to its end gives 0, one whose load
// or update was not delivered unfinishedCode.
constexpr UINT killedCode = 86;
constexpr int unfinishedCode = 3;
constexpr std::chrono::seconds childDeadline{60};

// What the child runs: an install (a load, then the update), or a start alone, whose engine
// finishes or undoes an interrupted install.
enum class ChildRun { install, start };

// The child: the engine over the plug-in tree of the updater folder given, ended just before its
// file-system call of that number, counting from 0, after its call of number failAt (if any)
// failed with EIO.
int runKilledChild(const std::filesystem::path& workingDirectory, ChildRun run, std::size_t point, std::size_t failAt) {
    CurlHttpClient http{HttpSettings{}};
    EventLoop loop(http);
    UpdateLogger logger(fixedTime, nullptr, nullptr);
    UpdaterServices services{loop, logger, fixedTime, workingDirectory};
    services.beforeInstallCall =
        killingHook(point, failAt, [] { ::TerminateProcess(::GetCurrentProcess(), killedCode); });
    const auto noProgress = [](double) {};
    Updater engine(workingDirectory / "..", noProgress, noProgress, services);
    if (run == ChildRun::start) {
        return 0;
    }
    const auto loaded = deliveredLoad(engine, loop, childDeadline);
    const bool ended = loaded && loaded->result.data && deliveredUpdate(engine, loop, childDeadline);
    return ended ? 0 : unfinishedCode;
}

class WindowsCrashPointTest : public CrashPointFixture {
protected:
    // Runs the child, killed before its call of that number; whether it was killed there.
    bool killedIn(ChildRun run, std::size_t point, std::size_t failAt = noFailure) {
        const std::wstring runName = run == ChildRun::install ? L"install" : L"start";
        const ChildExit exit = RunChild(ThisProgram(),
                                        {killedChildFlag, tree.workingDirectory().wstring(), runName,
                                         std::to_wstring(point), std::to_wstring(failAt)},
                                        std::chrono::seconds(120));
        EXPECT_TRUE(exit.finished) << "the child hung";
        EXPECT_TRUE(exit.code == killedCode || exit.code == 0) << "the child ended with " << exit.code;
        return exit.code == killedCode;
    }
};

// The tables, over a package that changes every file it holds and over one as a release packs it.
using WindowsCrashPointTableTest = OverEachPackage<WindowsCrashPointTest>;
INSTANTIATE_TEST_SUITE_P(Packages, WindowsCrashPointTableTest, eachPackage, packageName);

TEST_P(WindowsCrashPointTableTest, AKillAtEveryCallLeavesEveryNameAndTheNextStartEndsInAWholeBuild) {
    killAtEveryCall([this](std::size_t point) { return killedIn(ChildRun::install, point); });
}

// The version file's rename fails, and the put-back that follows is killed at each of its calls.
TEST_P(WindowsCrashPointTableTest, AKillDuringThePutBackLeavesTheOldBuildByTheNextStart) {
    killAtEveryPutBackCall(
        [this](std::size_t point, std::size_t failAt) { return killedIn(ChildRun::install, point, failAt); });
}

// Killed before its last rename, and the next start killed in turn at each call of its recovery.
TEST_P(WindowsCrashPointTableTest, AKillDuringTheNextStartsRecoveryLeavesAWholeBuildByTheStartAfter) {
    killAtEveryRecoveryCall([this](std::size_t point) { return killedIn(ChildRun::install, point); },
                            [this](std::size_t point) { return killedIn(ChildRun::start, point); });
}

} // namespace
} // namespace updater::test

int main(int argc, char** argv) {
    const std::vector<std::wstring> arguments = CommandLineArguments();
    if (arguments.size() == 5 && arguments[0] == updater::test::killedChildFlag) {
        const auto run = arguments[2] == L"start" ? updater::test::ChildRun::start : updater::test::ChildRun::install;
        return updater::test::runKilledChild(arguments[1], run, std::stoull(arguments[3]), std::stoull(arguments[4]));
    }
    return RunWindowsTests(argc, argv);
}
