// An install stopped at any one of its file-system calls, killed there or failed there, leaves
// every name of the installed build in place, and the next start ends in one whole build, old or
// new, with the window's ordinary view of it.
#include "ChildProcess.h"
#include "CrashPointFixture.h"

#include "updater/util/interrupted_install.h"

#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <limits>
#include <sys/wait.h>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CrashPointTest : public CrashPointFixture {
protected:
    // Runs the body in a child that is killed just before the install call of that number,
    // counting from 0, after the call of number failAt (if any) failed; whether it was killed.
    bool killedIn(const std::function<void()>& body, std::size_t point,
                  std::size_t failAt = std::numeric_limits<std::size_t>::max()) {
        ChildProcess child([this, &body, point, failAt] {
            std::size_t count = 0;
            beforeInstallCall = [&count, point, failAt](std::string_view, const std::filesystem::path&) {
                const std::size_t call = count++;
                if (call == point) {
                    ::raise(SIGKILL);
                }
                return call == failAt ? std::make_error_code(std::errc::io_error) : std::error_code();
            };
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

    std::size_t indexOf(const std::vector<Call>& calls, const std::string& name, const std::filesystem::path& path) {
        const auto found = std::find_if(calls.begin(), calls.end(),
                                        [&](const Call& call) { return call.name == name && call.path == path; });
        EXPECT_NE(found, calls.end()) << name << " " << path;
        return static_cast<std::size_t>(found - calls.begin());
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

// The version file's rename fails, and the put-back that follows is killed at each of its calls:
// the next start goes on with the undo once the record says it is one.
TEST_F(CrashPointTest, AKillDuringThePutBackLeavesTheOldBuildByTheNextStart) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    const std::size_t failing = indexOf(calls, "rename", tree.pluginFolder() / "version.json");
    std::string table;
    for (std::size_t point = failing + 1;; ++point) {
        SCOPED_TRACE(fmt::format("killed at call {} of the put-back", point - failing));
        layOutBuild5();
        updater.reset();
        ASSERT_TRUE(load().result.data);
        if (!killedIn([this] { update(); }, point, failing)) {
            break;
        }
        EXPECT_THAT(missingNames(), IsEmpty());
        const std::string afterKill = leftByTheKill(oldBuild);
        table += fmt::format("put-back call {:>2}: {:<36} {}\n", point - failing, afterKill, startAgain(oldBuild));
        // Killed before its record says it is an undo, every new file still staged: finished.
        EXPECT_EQ(wholeBuild(oldBuild), point == failing + 1 ? "new" : "old");
    }
    EXPECT_GT(table.size(), 0u);
    std::cout << table;
}

// Killed before its last rename, and the next start killed in turn at each call of its recovery:
// the start after that still ends in the whole new build.
TEST_F(CrashPointTest, AKillDuringTheNextStartsRecoveryLeavesAWholeBuildByTheStartAfter) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    const std::size_t last = indexOf(calls, "rename", tree.pluginFolder() / "version.json");
    std::string table;
    for (std::size_t point = 0;; ++point) {
        SCOPED_TRACE(fmt::format("the next start killed at call {}", point + 1));
        layOutBuild5();
        updater.reset();
        ASSERT_TRUE(load().result.data);
        killAt(last);
        updater.reset();
        if (!killedIn([this] { engine(); }, point)) {
            break;
        }
        EXPECT_THAT(missingNames(), IsEmpty());
        const std::string afterKill = leftByTheKill(oldBuild);
        table += fmt::format("recovery call {:>2}: {:<36} {}\n", point + 1, afterKill, startAgain(oldBuild));
        EXPECT_EQ(wholeBuild(oldBuild), "new");
    }
    EXPECT_GT(table.size(), 0u);
    std::cout << table;
}

} // namespace
} // namespace updater::test
