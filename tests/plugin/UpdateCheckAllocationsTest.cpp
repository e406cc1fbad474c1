// The update check of the tests' update-served build, called as the controller calls it, while
// memory runs out: each allocation of one check of a deeply nested document fails in turn, in a
// child process of its own, and the check must give up without ending the process.
#include "fixtures/CountingOperatorNew.h"
#include "fixtures/UpdateDocumentServer.h"
#include "fixtures/UpdateProbeServer.h"
#include "foundation/CallbackGuard.h"
#include "plugin/UpdateCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using korvid::test::DocumentServer;

// Nested far past what the check builds, beside a newer build.
const std::string kNestedDocument =
    R"({"buildNumber": 11, "deep": )" + std::string(64, '[') + std::string(64, ']') + "}";
constexpr std::chrono::seconds kChildDeadline{60};
constexpr int kCheckReturned = 0;

// How a child ended: its exit code, or nothing when a signal (an abort) ended it or the deadline passed.
struct ChildEnd {
    std::optional<int> exitCode;
    int signal = 0;
};

// One check as the controller makes it, in a forked child counting its own allocations; the count goes
// back through `countPipe`.
[[noreturn]] void checkInChild(std::size_t failing, bool fromThenOn, int countPipe) {
    korvid::test::failingFromThenOn = fromThenOn;
    korvid::test::heapAllocations = 0;
    korvid::test::failingAllocation = failing;
    callback::guard(logger::Level::error, "korvid", "The update check failed, no update offered: {}", false,
                    [] { return korvid::isUpdateAvailable(std::filesystem::path(KORVID_TEST_UPDATE_DIR) / "none"); });
    korvid::test::failingAllocation = 0;
    const std::size_t count = korvid::test::heapAllocations;
    [[maybe_unused]] const auto written = write(countPipe, &count, sizeof(count));
    _exit(kCheckReturned);
}

ChildEnd runCheck(std::size_t failing, bool fromThenOn, std::size_t* allocations = nullptr) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        checkInChild(failing, fromThenOn, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(pipeEnds[0]);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    std::size_t count = 0;
    if (allocations != nullptr && read(pipeEnds[0], &count, sizeof(count)) == sizeof(count)) {
        *allocations = count;
    }
    close(pipeEnds[0]);
    return end;
}

class UpdateCheckOutOfMemory : public testing::TestWithParam<bool> {
protected:
    korvid::test::UpdateProbeServer probe;
    DocumentServer documents{{{200, kNestedDocument}}, KORVID_TEST_DOCUMENT_PORT};
};

TEST_P(UpdateCheckOutOfMemory, EveryFailingAllocationOfACheckOfANestedDocumentEndsOnlyTheCheck) {
    const bool fromThenOn = GetParam();
    std::size_t allocations = 0;
    const ChildEnd whole = runCheck(0, fromThenOn, &allocations);
    ASSERT_EQ(whole.exitCode, kCheckReturned) << "signal " << whole.signal;
    ASSERT_GT(allocations, 0u);
    ASSERT_EQ(documents.askedPaths().size(), 1u);
    // One past the count too: an allocation the check made only once in a while.
    for (std::size_t failing = 1; failing <= allocations + 1; ++failing) {
        const ChildEnd end = runCheck(failing, fromThenOn);
        ASSERT_EQ(end.exitCode, kCheckReturned) << "allocation " << failing << " of " << allocations
                                                << (end.signal != 0 ? ", signal " : ", deadline ") << end.signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, UpdateCheckOutOfMemory, testing::Bool(),
                         [](const auto& info) { return info.param ? "FromThenOn" : "OneAtATime"; });

} // namespace
