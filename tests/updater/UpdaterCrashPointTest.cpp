// An install killed at any one of its file-system calls leaves every name of the installed build in
// place, and the next start ends in one whole build, old or new, with the window's ordinary view of
// it. A failure at each call instead: UpdaterFailurePointTest.
#include "ChildProcess.h"
#include "CrashPointFixture.h"

#include <gmock/gmock.h>

#include "updater/install/folder_lock.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CrashPointTest : public CrashPointFixture {
protected:
    // Runs the body in a child that is killed just before the install call of that number,
    // counting from 0, after the call of number failAt (if any) failed; whether it was killed.
    bool killedIn(const std::function<void()>& body, std::size_t point, std::size_t failAt = noFailure) {
        ChildProcess child([this, &body, point, failAt] {
            beforeInstallCall = killingHook(point, failAt, [] { ::raise(SIGKILL); });
            body();
            return std::string("ran to its end");
        });
        const int status = child.wait();
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WIFEXITED(status)) << status;
        return WIFSIGNALED(status);
    }

    void killAt(std::size_t point) {
        ASSERT_TRUE(killedIn([this] { update(); }, point));
    }

    // A load, then an install killed in a child as killedIn says; whether it was killed.
    bool killedInstall(std::size_t point, std::size_t failAt = noFailure) {
        EXPECT_TRUE(load().result.data);
        return killedIn([this] { update(); }, point, failAt);
    }
};

// The tables, over a package that changes every file it holds and over one as a release packs it.
using CrashPointTableTest = OverEachPackage<CrashPointTest>;
INSTANTIATE_TEST_SUITE_P(Packages, CrashPointTableTest, eachPackage, packageName);

TEST_P(CrashPointTableTest, AKillAtEveryCallLeavesEveryNameAndTheNextStartEndsInAWholeBuild) {
    killAtEveryCall([this](std::size_t point) { return killedInstall(point); });
}

// Killed just before the binary's rename, then tried again in the same run with the package gone:
// the clean-up before the download finishes the install instead of throwing the old binary away.
TEST_F(CrashPointTest, AKillAtTheBinaryThenAFailedDownloadLeavesAWholeBuild) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    ASSERT_TRUE(load().result.data);
    killAt(indexOf(calls, "rename", tree.binary()));
    EXPECT_EQ(readFile(tree.binary()), installedBinary) << "the old binary waits in its place";

    server.reply("/Korvid/package.zip", Reply{404, "text/plain", "gone"});
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("404"));
    EXPECT_THAT(logText(), HasSubstr("Finished the interrupted update"));
    EXPECT_EQ(wholeBuild(oldBuild), "new");
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_THAT(leftovers(), IsEmpty());
    EXPECT_EQ(startAgain(oldBuild), "new");
}

// The version file's rename fails, and the put-back that follows is killed at each of its calls.
TEST_P(CrashPointTableTest, AKillDuringThePutBackLeavesTheOldBuildByTheNextStart) {
    killAtEveryPutBackCall([this](std::size_t point, std::size_t failAt) { return killedInstall(point, failAt); });
}

// A second updater in a process of its own is kept out while the first lives, idle or not, and let
// in once the first was killed: the system dropped its lock with it.
TEST_F(CrashPointTest, AnotherUpdatersLockHoldsWhileItLivesAndNotAfterItWasKilled) {
    TemporaryFolder scratch;
    const auto started = scratch.path() / "started";
    updater.reset();
    ChildProcess first([&] {
        engine();
        writeFile(started, "");
        ::pause();
        return std::string();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(started)) << "the first updater did not start";
    const std::string before = build();
    EXPECT_EQ(load().result.message, std::string(FolderLock::heldElsewhere));
    EXPECT_EQ(build(), before);

    first.signal(SIGKILL);
    first.wait();
    const auto retried = load();
    EXPECT_TRUE(retried.result.data) << retried.result.message.value_or("");
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
}

// Killed before its last rename, and the next start killed in turn at each call of its recovery.
TEST_P(CrashPointTableTest, AKillDuringTheNextStartsRecoveryLeavesAWholeBuildByTheStartAfter) {
    killAtEveryRecoveryCall([this](std::size_t point) { return killedInstall(point); },
                            [this](std::size_t point) { return killedIn([this] { engine(); }, point); });
}

} // namespace
} // namespace updater::test
