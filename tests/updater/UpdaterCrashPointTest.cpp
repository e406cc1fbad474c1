// An install stopped at any one of its file-system calls, killed there or failed there, leaves
// every name of the installed build in place, and the next start ends in one whole build, old or
// new, with the window's ordinary view of it.
#include "ChildProcess.h"
#include "CrashPointFixture.h"

#include "updater/util/interrupted_install.h"

#include <gmock/gmock.h>

#include <csignal>
#include <iostream>
#include <sys/wait.h>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CrashPointTest : public CrashPointFixture {
protected:
    // Runs the update in a child that is killed just before the call of that number, counting from 0.
    void killAt(std::size_t point) {
        ChildProcess child([this, point] {
            std::size_t count = 0;
            beforeInstallCall = [&count, point](std::string_view, const std::filesystem::path&) {
                if (count++ == point) {
                    ::raise(SIGKILL);
                }
                return std::error_code();
            };
            return update().message.value_or("succeeded");
        });
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << child.output();
    }

    // What the kill left, for the table: the build number, which build, and a staging folder.
    std::string leftByTheKill(const std::string& oldBuild) const {
        const bool recorded = !InterruptedInstall::findIn(tree.pluginFolder()).empty();
        const std::string staging = recorded ? ", staging with record" : leftovers().empty() ? "" : ", leftovers";
        return fmt::format("build {} ({}{})", installedBuild(), wholeBuild(oldBuild), staging);
    }

    // The next start, and what it came to.
    std::string startAgain(const std::string& oldBuild) {
        updater.reset();
        const auto loaded = load();
        EXPECT_TRUE(loaded.result.data) << loaded.result.message.value_or("");
        const std::string whole = wholeBuild(oldBuild);
        EXPECT_NE(whole, "mixed") << build();
        EXPECT_EQ(engine().state(), whole == "new" ? UpdateState::upToDate : UpdateState::updateAvailable);
        EXPECT_THAT(InterruptedInstall::findIn(tree.pluginFolder()), IsEmpty());
        return whole;
    }
};

TEST_F(CrashPointTest, AKillAtEveryCallLeavesEveryNameAndTheNextStartEndsInAWholeBuild) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    ASSERT_GT(calls.size(), 20u);
    std::string table;
    for (std::size_t point = 0; point < calls.size(); ++point) {
        SCOPED_TRACE(fmt::format("killed before call {}: {}", point + 1, shown(calls[point])));
        layOutBuild5();
        updater.reset();
        ASSERT_TRUE(load().result.data);
        killAt(point);
        EXPECT_THAT(missingNames(), IsEmpty()) << "every name is there, old or new";
        const std::string afterKill = leftByTheKill(oldBuild);
        table +=
            fmt::format("{:>3} {:<58} {:<36} {}\n", point + 1, shown(calls[point]), afterKill, startAgain(oldBuild));
    }
    std::cout << table;
}

TEST_F(CrashPointTest, AFailureAtEveryCallEndsInAWholeBuildReportedAsItIs) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    std::string table;
    for (std::size_t point = 0; point < calls.size(); ++point) {
        SCOPED_TRACE(fmt::format("failed at call {}: {}", point + 1, shown(calls[point])));
        layOutBuild5();
        updater.reset();
        ASSERT_TRUE(load().result.data);
        std::size_t count = 0;
        beforeInstallCall = [&count, point](std::string_view, const std::filesystem::path&) {
            return count++ == point ? std::make_error_code(std::errc::io_error) : std::error_code();
        };
        const auto result = update();
        beforeInstallCall = nullptr;
        EXPECT_THAT(missingNames(), IsEmpty());
        const std::string whole = wholeBuild(oldBuild);
        if (result.data) {
            // Only a clean-up after the last rename can fail so: a warning, and the build is new.
            EXPECT_EQ(whole, "new");
            EXPECT_THAT(logText(), HasSubstr("Warning: "));
        } else {
            // Before the first change the message is the failure alone; after it, the failure and
            // what was put back, each a sentence of its own.
            const std::string message = result.message.value_or("");
            if (message.find("Nothing was changed") != std::string::npos) {
                EXPECT_THAT(message,
                            HasSubstr(". Nothing was changed: the plug-in folder is as it was before the update."));
            }
            EXPECT_EQ(whole, "old");
        }
        const std::string outcome = result.data ? "success, build new" : "failure, build " + whole;
        table += fmt::format("{:>3} {:<58} {:<36} {}\n", point + 1, shown(calls[point]), outcome, startAgain(oldBuild));
    }
    std::cout << table;
}

// Killed just before the binary's rename, then tried again in the same run with the package gone:
// the clean-up before the download finishes the install instead of throwing the old binary away.
TEST_F(CrashPointTest, AKillAtTheBinaryThenAFailedDownloadLeavesAWholeBuild) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    const auto binaryCall = std::find_if(calls.begin(), calls.end(), [this](const Call& call) {
        return call.name == "rename" && call.path == tree.binary();
    });
    ASSERT_NE(binaryCall, calls.end());
    ASSERT_TRUE(load().result.data);
    killAt(static_cast<std::size_t>(binaryCall - calls.begin()));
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

} // namespace
} // namespace updater::test
