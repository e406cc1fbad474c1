/*
 * Exercises the process-wide logger through its whole life: start, threshold, formatting, stop and
 * start again, plus the guard that logs what callbacks raise. Tests start it in a fresh folder,
 * log, stop it, and compare the file's lines without their times. Since there is one logger per
 * process, each test must stop it before the next can start it elsewhere. The read-only case runs
 * in a child process, which can give up its rights without affecting the other tests.
 */
#include "foundation/Logger.h"
#include "TemporaryFolder.h"
#include "fixtures/SimhostRun.h"
#include "foundation/CallbackGuard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Cuts off the time, which differs from run to run: in "[12.34.56] [plugin:debug] shown 2"
        // the first "] " is at 9, so the text from 11 on remains, "[plugin:debug] shown 2".
        lines.push_back(line.substr(line.find("] ") + 2));
    }
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    // The last two levels are not created here, so starting the logger has to make them.
    void SetUp() override { folder = korvid::test::freshFolder("logger") / "deeper" / "logs"; }
    // Without this a logger left running would ignore the next test's start and go on writing to
    // the old folder.
    void TearDown() override { logger::teardown(); }

    // Also usable after the stop, when the tests read the file.
    fs::path logFile() const { return logger::instance().currentLogFile(); }

    fs::path folder;
};

TEST_F(LoggerTest, WritesFormattedLinesFromTheDebugThresholdUp) {
    logger::init(folder);
    logger::log(logger::Level::trace, "plugin", "hidden {}", 1);
    logger::log(logger::Level::debug, "plugin", "shown {}", 2);
    // The argument contains braces of its own and must come out as plain text, not be taken as
    // part of the format.
    logger::log(logger::Level::critical, "plugin", "braces {}", "{}{");
    logger::teardown();

    EXPECT_TRUE(fs::path(logFile()).filename().string().ends_with("-log.txt"));
    std::vector<std::string> expected = {"[logger:info] Logger wakes up", "[plugin:debug] shown 2",
                                         "[plugin:critical] braces {}{", "[logger:info] End of log"};
    EXPECT_EQ(readLines(logFile()), expected);

    std::ifstream in(logFile());
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[\d\d\.\d\d\.\d\d\] \[logger:info\] Logger wakes up)")));
    EXPECT_TRUE(
        std::regex_match(logFile().filename().string(), std::regex(R"(\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d-log\.txt)")));
}

// The updater replaces the simulator's process at a hand-over: it must not hold the plug-in's
// log open. A start after a stop opens it the same way.
TEST_F(LoggerTest, TheLogFileIsNotOpenInAProgramThisProcessStarts) {
    // The second round covers a start after a stop.
    for (int start = 0; start < 2; ++start) {
        logger::init(folder);
        // Here /proc/self is the ls process, so it lists the descriptors it inherited. A log file
        // left open across the start would appear as the target of one of them.
        const auto command = "ls -l /proc/self/fd/ 2>&1";
        FILE* listing = popen(command, "r");
        ASSERT_NE(listing, nullptr);
        std::string open;
        char chunk[512];
        for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, listing)) > 0;) {
            open.append(chunk, read);
        }
        ASSERT_EQ(pclose(listing), 0) << open;
        // Makes sure something was listed; the next check would pass on an empty listing too.
        EXPECT_NE(open.find(" -> "), std::string::npos) << "listed nothing: " << open;
        EXPECT_EQ(open.find(logFile().filename().string()), std::string::npos) << open;
        // Shows that this process can still write to its log after starting another program.
        logger::log(logger::Level::info, "plugin", "after the start {}", start);
        logger::teardown();
        const auto lines = readLines(logFile());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[plugin:info] after the start " + std::to_string(start)),
                  lines.end());
    }
}

// The other folder must not even be created, and the closing line must be in the first file just
// once.
TEST_F(LoggerTest, ASecondStartChangesNothingAndASecondStopWritesNothing) {
    logger::init(folder);
    auto first = logFile();
    logger::init(folder.parent_path() / "other");
    EXPECT_EQ(logFile(), first);
    EXPECT_FALSE(fs::exists(folder.parent_path() / "other"));
    logger::teardown();
    logger::teardown();
    auto lines = readLines(first);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[logger:info] End of log"), 1);
}

// The logger's own first and last lines have level info, so a threshold of warn drops them like
// any other.
TEST_F(LoggerTest, AHighThresholdLeavesOutTheFirstAndLastLines) {
    logger::instance().init(folder, logger::Level::warn);
    logger::log(logger::Level::info, "plugin", "quiet");
    logger::log(logger::Level::warn, "plugin", "loud");
    logger::teardown();
    EXPECT_EQ(readLines(logFile()), std::vector<std::string>{"[plugin:warn] loud"});
}

TEST_F(LoggerTest, AFormatThatDoesNotFitItsArgumentsRaisesToTheCaller) {
    logger::init(folder);
    EXPECT_THROW(logger::log(logger::Level::info, "plugin", "{} {}", 1), fmt::format_error);
}

TEST_F(LoggerTest, GuardedCallbacksLogWhatTheyRaiseAndReturnTheFallback) {
    // The exception's text contains a placeholder, {0}, and must be logged unchanged. The second
    // callback throws an int, which has no text, so a fixed phrase takes its place.
    logger::init(folder);
    int result = callback::guard(logger::Level::error, "renderer", "Exception in draw callback: {}", 1,
                                 []() -> int { throw std::runtime_error("bad {0} value"); });
    callback::guard(logger::Level::error, "renderer", "Exception in window: {}", [] { throw 42; });
    logger::teardown();
    EXPECT_EQ(result, 1);
    auto lines = readLines(logFile());
    EXPECT_EQ(lines[1], "[renderer:error] Exception in draw callback: bad {0} value");
    EXPECT_EQ(lines[2], "[renderer:error] Exception in window: unknown exception");
}

// Root writes into a read-only folder regardless, so the start runs in a child that first drops
// to an unprivileged user; the child's exit code says which expectation failed.
int startInAReadOnlyFolderAsAnotherUser(const fs::path& folder, bool expectFailure) {
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group must go first: once the user is no longer root, the process may not change its
        // group.
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(10);
        }
        bool raised = false;
        try {
            logger::instance().init(folder, logger::Level::debug);
        } catch (const fs::filesystem_error&) {
            raised = true;
        }
        if (raised != expectFailure) {
            _exit(11);
        }
        // The logger must count as running exactly when its start did not raise, so equal values
        // here are the failure.
        if (logger::instance().isInitialized() == expectFailure) {
            _exit(12);
        }
        // Logging without a file must do no harm, and must not create one, which code 13 would
        // report.
        logger::log(logger::Level::error, "test", "dropped");
        _exit(fs::exists(logger::instance().currentLogFile()) ? 13 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives 128 plus its number, such as 139 for signal 11, which cannot
    // be confused with codes 10 to 13.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(LoggerTest, AReadOnlyFolderLeavesTheLoggerRunningWithoutAFileOrFailsItsStartWhenItMustPrune) {
    // From ten old files on, the start has to delete some, which a read-only folder does not
    // allow, so it raises. With three it has nothing to delete and runs without a file.
    const struct {
        const char* what;
        int oldFiles;
        bool startFails;
    } cases[] = {{"fewer than ten files", 3, false}, {"ten files", 10, true}, {"twelve files", 12, true}};
    // The other user must reach the folder: a build folder may lie inside a private one.
    const korvid::test::TemporaryFolder reachable;
    fs::permissions(reachable.path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path readOnly = reachable.path() / c.what;
        fs::create_directories(readOnly);
        for (int i = 0; i < c.oldFiles; ++i) {
            std::ofstream(readOnly / ("old-" + std::to_string(i) + ".txt")) << i;
        }
        // Replaces all permissions, leaving no one the right to write, so files can be neither
        // added nor removed by the unprivileged child.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        EXPECT_EQ(startInAReadOnlyFolderAsAnotherUser(readOnly, c.startFails), 0);
        // The old files are all still there and no new one has joined them.
        EXPECT_EQ(std::distance(fs::directory_iterator(readOnly), fs::directory_iterator()), c.oldFiles);
        // Gives the owner the right to write again, without which the folder's files could not be
        // deleted by an ordinary user.
        fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::add);
    }
}

} // namespace
