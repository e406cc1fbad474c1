/*
 * Runs each scenario in a forked child and judges from the parent what the crash handler did
 * there. The child installs earlier signal actions, starts the logger and crash handler, then
 * faults or signals itself inside or outside the plug-in. The parent compares the text that came
 * through a pipe, the wait status, and the trace and log files in a folder both processes use.
 * Earlier actions must be in place before startPlugin, because they are what the handler passes
 * signals to and later restores. Loops that count files or log lines clear the folders after each
 * round.
 */
#include "foundation/CrashHandler.h"
#include "foundation/Logger.h"

#include "simhost/Host.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvid::test::TemporaryFolder;

// Where the earlier handlers and the children report to the parent: one write per event, which
// is safe inside a signal handler.
int g_reportFd = -1;

void report(const char* text) {
    // The terminator is not sent, so reports run together in the pipe; the semicolon ending each
    // text keeps them apart, as in "plain;went on;".
    ssize_t ignored = write(g_reportFd, text, std::strlen(text));
    (void)ignored;
}

void earlierPlainHandler(int) {
    report("plain;");
}

// Shows that a forwarded signal still carries its siginfo: a call with a null or mismatched one
// reports a different text, and the parent's comparison with "info;" fails.
void earlierInfoHandler(int signal, siginfo_t* info, void*) {
    report(info != nullptr && info->si_signo == signal ? "info;" : "info-without-signal;");
}

// The kinds of action a signal can have before the plug-in starts. The two handler forms are
// separate because they are installed and called differently.
enum class Earlier { plainHandler, infoHandler, ignore, defaultAction };

const char* earlierName(Earlier earlier) {
    switch (earlier) {
    case Earlier::plainHandler:
        return "plain handler";
    case Earlier::infoHandler:
        return "siginfo handler";
    case Earlier::ignore:
        return "ignore";
    case Earlier::defaultAction:
        return "default";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// The zeroed structure has no flags, so the system reads sa_handler. The three-argument form needs
// SA_SIGINFO as well; the two members may share storage, so each case sets only one.
void installEarlier(int signal, Earlier earlier) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (earlier) {
    case Earlier::plainHandler:
        action.sa_handler = earlierPlainHandler;
        break;
    case Earlier::infoHandler:
        action.sa_sigaction = earlierInfoHandler;
        action.sa_flags = SA_SIGINFO;
        break;
    case Earlier::ignore:
        action.sa_handler = SIG_IGN;
        break;
    case Earlier::defaultAction:
        action.sa_handler = SIG_DFL;
        break;
    }
    sigaction(signal, &action, nullptr);
}

// The status is the raw value from waitpid. Read it through endedBy or describe, since it is not
// the exit code itself.
struct ChildResult {
    int status = 0;
    std::string reports;
};

// Runs the body in a forked child, which then exits with 0 unless a signal ended it first.
ChildResult runInChild(const std::function<void()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    pid_t pid = fork();
    if (pid == 0) {
        // The child keeps only the write end. Setting g_reportFd here changes the child's copy;
        // the parent's stays -1.
        close(channel[0]);
        g_reportFd = channel[1];
        body();
        // Leaves without running destructors or exit handlers, so the copy of the test program in
        // the child neither goes on with the tests nor cleans up what the parent still needs.
        _exit(0);
    }
    // The parent must give up its own write end: read returns 0 only when no write end is open any
    // more, so the loop below would otherwise never finish.
    close(channel[1]);
    ChildResult result;
    char buffer[256];
    ssize_t n = 0;
    // Drains the pipe before waiting. The other way round, a child that filled the pipe would
    // block in write while the parent blocked in waitpid.
    while ((n = read(channel[0], buffer, sizeof(buffer))) > 0) {
        result.reports.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

// False for a normal exit of any code, so a child that survived its fault cannot pass as one that
// was ended by the signal.
bool endedBy(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Checks for a signal first because WEXITSTATUS has a meaning only after a normal exit. Tests also
// compare the result, for example with "exit 0".
std::string describe(int status) {
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + strsignal(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code given, a folder that does not exist yields no entries instead of
    // raising. Checks for "no trace" rely on this when no dumps folder was ever made.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        files.push_back(entry.path());
    }
    return files;
}

// Resumes one character after the last match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Being volatile, it must be read on each call, so the compiler cannot conclude that the recursion
// below has no end.
volatile bool g_never = false;

int overflowTheStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_never) {
        return frame[0];
    }
    // Using the frame after the call keeps this from being a tail call, which could become a loop
    // that uses no more stack. Each level therefore holds on to its 512 bytes until the stack runs
    // out.
    return overflowTheStack(depth + 1) + frame[0];
}

// Written by the callback given in startPlugin, so the number of times it occurs in the log is the
// number of times the callback ran.
const char* const kCrashLine = "Crash detected, cleaning up...";

// A plug-in folder with its logger and crash handler installed as the plug-in's start does.
class CrashHandlerTest : public ::testing::Test {
  protected:
    // Runs once, before any fork, so that children inherit both ids. The second plug-in exists to
    // show that another plug-in's faults are not taken for ours.
    static void SetUpTestSuite() {
        pluginId = simhost::Host::instance().registerTestPlugin("Korvid", "Korvid/lin_x64/Korvid.xpl");
        otherPluginId = simhost::Host::instance().registerTestPlugin("Other", "Other/lin_x64/Other.xpl");
    }

    // Both starts run as the plug-in. The logger comes first because the crash callback logs
    // through it, then stops it.
    void startPlugin() {
        asPlugin([this] {
            logger::init(logs());
            crash_handler::register_crash_handler(dumps(), [] {
                logger::log(logger::Level::critical, "plugin", kCrashLine);
                logger::teardown();
            });
        });
    }

    static void asPlugin(const std::function<void()>& body) { simhost::Host::instance().runAsPlugin(pluginId, body); }
    static void asOtherPlugin(const std::function<void()>& body) {
        simhost::Host::instance().runAsPlugin(otherPluginId, body);
    }

    // These only name the paths. Whether the folders exist afterwards shows what the child did.
    fs::path dumps() const { return folder.path() / "Korvid" / "dumps"; }
    fs::path logs() const { return folder.path() / "Korvid" / "logs"; }

    // Joins all the files in the folder, since the log's name depends on the time the child
    // started and the parent does not know it.
    std::string logText() const {
        std::string text;
        for (const fs::path& file : filesIn(logs())) {
            text += korvid::test::readFile(file);
        }
        return text;
    }

    // Neither a trace nor the callback's line may exist. Missing folders pass, as they read as no
    // files and empty text.
    void expectNoTrace() const {
        EXPECT_TRUE(filesIn(dumps()).empty());
        EXPECT_EQ(occurrences(logText(), kCrashLine), 0u);
    }

    // Children write into the parent's folder, so a trace left from one round would be counted in
    // the next. Removing a folder that does not exist is no error.
    void clearFolders() const {
        fs::remove_all(dumps());
        fs::remove_all(logs());
    }

    static inline int pluginId = 0;
    static inline int otherPluginId = 0;
    // Made anew for each test. Children end by _exit or by a signal, so only the parent runs its
    // destructor.
    TemporaryFolder folder;
};

// The cause is a plain function pointer, so the lambdas in the table must not capture anything.
struct Fault {
    const char* name;
    void (*cause)();
};

const Fault kFaults[] = {
    {"null write",
     [] {
         // The pointer itself is volatile too, so the compiler cannot see that it is null, and the
         // write through it cannot be dropped.
         volatile int* volatile target = nullptr;
         *target = 1;
     }},
    {"stack overflow", [] { overflowTheStack(0); }},
    {"division by zero",
     [] {
         // Both operands unknown, so the compiler cannot turn the division into comparisons.
         volatile int one = 1;
         volatile int zero = 0;
         // On x86 an integer division by zero raises SIGFPE.
         volatile int result = one / zero;
         (void)result;
     }},
    {"abort", [] { std::abort(); }},
    {"raised SIGILL", [] { raise(SIGILL); }},
    {"raised SIGSEGV", [] { raise(SIGSEGV); }},
};

// Whatever signal the fault raised, the child must end by SIGABRT, after one trace and one run of
// the callback.
TEST_F(CrashHandlerTest, FaultInsidePluginWritesOneTraceThenRunsCallback) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        ChildResult child = runInChild([&] {
            // Covers the signal of each fault in the table, so passing any of them on to the
            // earlier action would show up as "plain;".
            for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL}) {
                installEarlier(signal, Earlier::plainHandler);
            }
            startPlugin();
            asPlugin(fault.cause);
        });

        EXPECT_TRUE(endedBy(child.status, SIGABRT)) << describe(child.status);
        EXPECT_EQ(child.reports, "") << "the earlier handler must not run for the plug-in's crash";
        std::vector<fs::path> traces = filesIn(dumps());
        // Stops the test here on any other count, because traces[0] is read next.
        ASSERT_EQ(traces.size(), 1u);
        std::string name = traces[0].filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}_trace\.txt)")))
            << name;
        std::string trace = korvid::test::readFile(traces[0]);
        // Each frame is one line with one address, so newlines and "[0x" must occur equally often:
        // 12 lines need 12 addresses. The upper limit matters for the stack overflow, whose
        // recursion is far deeper than 64 calls.
        std::size_t frames = occurrences(trace, "\n");
        EXPECT_GT(frames, 2u);
        EXPECT_LE(frames, 64u);
        EXPECT_EQ(trace.back(), '\n');
        EXPECT_EQ(occurrences(trace, "[0x"), frames) << trace;
        EXPECT_EQ(occurrences(logText(), kCrashLine), 1u) << logText();
        clearFolders();
    }
}

// The earlier action gets the signal, yet the child still ends by SIGABRT in each case, even where
// that action was to ignore it or was the default.
TEST_F(CrashHandlerTest, FaultOutsidePluginReachesEarlierHandlerAndWritesNoTrace) {
    struct Case {
        Earlier earlier;
        const char* expectedReports;
    };
    const Case cases[] = {
        {Earlier::plainHandler, "plain;"},
        {Earlier::infoHandler, "info;"},
        {Earlier::ignore, ""},
        {Earlier::defaultAction, ""},
    };
    // The first runs the body directly, with no plug-in entered; the second enters a plug-in other
    // than the one that registered the handler.
    const std::pair<const char*, std::function<void(std::function<void()>)>> executors[] = {
        {"simulator", [](const std::function<void()>& body) { body(); }},
        {"other plug-in", [](const std::function<void()>& body) { asOtherPlugin(body); }},
    };
    for (const auto& [executor, run] : executors) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(executor) + ", earlier " + earlierName(c.earlier));
            ChildResult child = runInChild([&] {
                installEarlier(SIGSEGV, c.earlier);
                startPlugin();
                run([] { raise(SIGSEGV); });
            });

            EXPECT_TRUE(endedBy(child.status, SIGABRT)) << describe(child.status);
            EXPECT_EQ(child.reports, c.expectedReports);
            expectNoTrace();
            clearFolders();
        }
    }
}

// A crash belongs to the plug-in by the thread it happens on. Having the main thread inside the
// plug-in does not make the worker's fault the plug-in's; a cookie held by the worker does.
TEST_F(CrashHandlerTest, FaultOnAnotherThreadIsThePluginsOnlyWithACookie) {
    for (bool withCookie : {false, true}) {
        SCOPED_TRACE(withCookie ? "with cookie" : "without cookie");
        ChildResult child = runInChild([&] {
            installEarlier(SIGSEGV, Earlier::plainHandler);
            startPlugin();
            // The main thread is inside the plug-in while the other thread faults.
            asPlugin([&] {
                std::thread worker([&] {
                    // Optional so that the cookie is created on the worker itself and is still
                    // alive when the signal arrives.
                    std::optional<crash_handler::StThreadCrashCookie> cookie;
                    if (withCookie) {
                        cookie.emplace();
                    }
                    // In a threaded program raise signals the calling thread, so the handler runs
                    // on the worker and not on the main thread.
                    raise(SIGSEGV);
                });
                worker.join();
            });
        });

        EXPECT_TRUE(endedBy(child.status, SIGABRT)) << describe(child.status);
        EXPECT_EQ(child.reports, withCookie ? "" : "plain;");
        EXPECT_EQ(filesIn(dumps()).size(), withCookie ? 1u : 0u);
        EXPECT_EQ(occurrences(logText(), kCrashLine), withCookie ? 1u : 0u);
        clearFolders();
    }
}

// SIGTERM and SIGINT ask the process to stop and are no crashes. Even inside the plug-in they
// leave no trace, and the process goes on if the earlier action lets it.
TEST_F(CrashHandlerTest, RequestsFromOutsideAlwaysReachTheEarlierAction) {
    struct Case {
        int signal;
        Earlier earlier;
        bool insidePlugin;
    };
    const Case cases[] = {
        {SIGTERM, Earlier::plainHandler, true},  {SIGTERM, Earlier::infoHandler, true},
        {SIGTERM, Earlier::ignore, true},        {SIGTERM, Earlier::defaultAction, true},
        {SIGINT, Earlier::plainHandler, true},   {SIGINT, Earlier::infoHandler, true},
        {SIGINT, Earlier::ignore, true},         {SIGINT, Earlier::defaultAction, true},
        {SIGTERM, Earlier::plainHandler, false}, {SIGINT, Earlier::defaultAction, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ", earlier " + earlierName(c.earlier) +
                     (c.insidePlugin ? ", inside the plug-in" : ", outside"));
        ChildResult child = runInChild([&] {
            installEarlier(c.signal, c.earlier);
            startPlugin();
            auto request = [&] {
                raise(c.signal);
                // Reached only if raise returns. Under the default action the signal ends the
                // child first, so that case expects no report at all.
                report("went on;");
            };
            c.insidePlugin ? asPlugin(request) : request();
        });

        switch (c.earlier) {
        case Earlier::plainHandler:
            EXPECT_EQ(child.reports, "plain;went on;");
            EXPECT_EQ(describe(child.status), "exit 0");
            break;
        case Earlier::infoHandler:
            EXPECT_EQ(child.reports, "info;went on;");
            EXPECT_EQ(describe(child.status), "exit 0");
            break;
        case Earlier::ignore:
            EXPECT_EQ(child.reports, "went on;");
            EXPECT_EQ(describe(child.status), "exit 0");
            break;
        case Earlier::defaultAction:
            EXPECT_EQ(child.reports, "");
            EXPECT_TRUE(endedBy(child.status, c.signal)) << describe(child.status);
            break;
        }
        expectNoTrace();
        clearFolders();
    }
}

// Failing to write the trace must not cost the callback, which still has to log its line.
TEST_F(CrashHandlerTest, UnwritableDumpsFolderStillRunsCallback) {
    fs::create_directories(dumps().parent_path());
    // A regular file at this path keeps the folder from being created. The stream is a temporary,
    // so the file is written and closed before the fork.
    std::ofstream(dumps()) << "a file where the folder belongs";

    ChildResult child = runInChild([&] {
        startPlugin();
        asPlugin([] { raise(SIGSEGV); });
    });

    EXPECT_TRUE(endedBy(child.status, SIGABRT)) << describe(child.status);
    EXPECT_TRUE(fs::is_regular_file(dumps()));
    EXPECT_EQ(occurrences(logText(), kCrashLine), 1u);
}

// --- Unregistering, checked inside the child, which reports every mismatch. ---

const std::pair<int, Earlier> kEarlierActions[] = {
    {SIGSEGV, Earlier::plainHandler}, {SIGABRT, Earlier::infoHandler}, {SIGFPE, Earlier::defaultAction},
    {SIGINT, Earlier::ignore},        {SIGILL, Earlier::plainHandler}, {SIGTERM, Earlier::infoHandler},
};

// What is compared before and after: the handler's address and the flags. The signal mask is left
// out.
struct ActionSnapshot {
    void* handler;
    int flags;
};

ActionSnapshot currentAction(int signal) {
    struct sigaction action {};
    // Without a new action sigaction only reads the current one. SA_SIGINFO in its flags then
    // tells which of the two handler members holds the address.
    sigaction(signal, nullptr, &action);
    void* handler = (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(action.sa_sigaction)
                                                   : reinterpret_cast<void*>(action.sa_handler);
    return {handler, action.sa_flags};
}

// Sends the mismatch through the pipe because a failed expectation in the child would not reach
// the parent's test result.
void reportIfChanged(int signal, const ActionSnapshot& before) {
    ActionSnapshot now = currentAction(signal);
    if (now.handler != before.handler || now.flags != before.flags) {
        report((std::string(strsignal(signal)) + " not restored;").c_str());
    }
}

stack_t currentAlternateStack() {
    stack_t stack{};
    // Without a new stack this only reads the setting, which belongs to the calling thread.
    sigaltstack(nullptr, &stack);
    return stack;
}

// The page below the stack must be a mapping without any access.
bool hasGuardPageBelow(const void* stackBottom) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        // The end of a range in the maps is exclusive, so the mapping just below the stack ends
        // exactly at the stack's lowest address: 7000-8000 lies directly below a stack starting at
        // 8000.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) == 3 &&
            end == reinterpret_cast<unsigned long>(stackBottom)) {
            // Three dashes mean no reading, writing or executing, and p a private mapping. Running
            // off the stack then faults instead of overwriting other memory.
            return std::string(permissions) == "---p";
        }
    }
    return false;
}

TEST_F(CrashHandlerTest, UnregisteringRestoresEarlierActionsAndStack) {
    for (bool earlierStack : {false, true}) {
        SCOPED_TRACE(earlierStack ? "with an earlier alternate stack" : "without one");
        ChildResult child = runInChild([&] {
            // Static, so the stack stays valid for the rest of the child's life and does not lie
            // on the stack it stands in for.
            static char earlierStackMemory[256 * 1024];
            if (earlierStack) {
                stack_t stack{};
                stack.ss_sp = earlierStackMemory;
                stack.ss_size = sizeof(earlierStackMemory);
                sigaltstack(&stack, nullptr);
            }
            std::vector<ActionSnapshot> before;
            for (const auto& [signal, earlier] : kEarlierActions) {
                installEarlier(signal, earlier);
                before.push_back(currentAction(signal));
            }
            // Taken before the plug-in starts. Without an earlier stack it holds SS_DISABLE, which
            // must be back after unregistering.
            stack_t stackBefore = currentAlternateStack();

            startPlugin();
            stack_t ours = currentAlternateStack();
            // The handler must have set up a stack at another address, of at least 64 KiB and
            // enabled.
            if (ours.ss_sp == stackBefore.ss_sp || ours.ss_size < 64 * 1024 || (ours.ss_flags & SS_DISABLE)) {
                report("no alternate stack of our own;");
            }
            if (!hasGuardPageBelow(ours.ss_sp)) {
                report("no guard page;");
            }
            crash_handler::unregister_crash_handler();

            for (std::size_t i = 0; i < before.size(); ++i) {
                reportIfChanged(kEarlierActions[i].first, before[i]);
            }
            stack_t stackAfter = currentAlternateStack();
            if (stackAfter.ss_sp != stackBefore.ss_sp || stackAfter.ss_size != stackBefore.ss_size ||
                stackAfter.ss_flags != stackBefore.ss_flags) {
                report("alternate stack not restored;");
            }
            // With our handler gone, the signal must reach the earlier siginfo handler. The parent
            // compares the whole text with "info;", so any mismatch reported above fails as well.
            raise(SIGTERM);
        });

        EXPECT_EQ(child.reports, "info;");
        EXPECT_EQ(describe(child.status), "exit 0");
    }
}

// Unregistering may only put back actions that are still our own. A SIGTERM handler installed
// after ours must survive it.
TEST_F(CrashHandlerTest, UnregisteringLeavesActionsInstalledAfterOurs) {
    ChildResult child = runInChild([&] {
        std::vector<ActionSnapshot> before;
        for (const auto& [signal, earlier] : kEarlierActions) {
            installEarlier(signal, earlier);
            before.push_back(currentAction(signal));
        }
        startPlugin();
        installEarlier(SIGTERM, Earlier::plainHandler);
        ActionSnapshot later = currentAction(SIGTERM);
        crash_handler::unregister_crash_handler();

        // Leaves out the last entry, SIGTERM, whose action was replaced after our start. This
        // depends on SIGTERM staying last in kEarlierActions.
        for (std::size_t i = 0; i + 1 < before.size(); ++i) {
            reportIfChanged(kEarlierActions[i].first, before[i]);
        }
        reportIfChanged(SIGTERM, later);
    });

    EXPECT_EQ(child.reports, "");
    EXPECT_EQ(describe(child.status), "exit 0");
}

// The second start finds our own handlers installed. If it saved those as the earlier actions,
// unregistering could no longer bring back the ones from the table.
TEST_F(CrashHandlerTest, RegisteringAgainKeepsTheActionsFromBeforeTheFirstTime) {
    ChildResult child = runInChild([&] {
        std::vector<ActionSnapshot> before;
        for (const auto& [signal, earlier] : kEarlierActions) {
            installEarlier(signal, earlier);
            before.push_back(currentAction(signal));
        }
        startPlugin();
        startPlugin();
        // Not the plug-in's: must reach the earlier handler once, not our own handler again.
        raise(SIGTERM);
        crash_handler::unregister_crash_handler();
        for (std::size_t i = 0; i < before.size(); ++i) {
            reportIfChanged(kEarlierActions[i].first, before[i]);
        }
    });

    EXPECT_EQ(child.reports, "info;");
    EXPECT_EQ(describe(child.status), "exit 0");
}

} // namespace
