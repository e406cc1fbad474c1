// An install whose file-system call fails, at any one of its calls, ends in one whole build and
// says which; the next start sees that build in the window's ordinary view.
#include "CrashPointFixture.h"

#include <gmock/gmock.h>

#include <iostream>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class FailurePointTest : public CrashPointFixture {};

TEST_F(FailurePointTest, AFailureAtEveryCallEndsInAWholeBuildReportedAsItIs) {
    const std::string oldBuild = build();
    const auto calls = installCalls();
    std::string table;
    for (std::size_t point = 0; point < calls.size(); ++point) {
        SCOPED_TRACE(fmt::format("failed at call {}: {}", point + 1, shown(calls[point])));
        layOutBuild5();
        updater.reset();
        ASSERT_TRUE(load().result.data);
        beforeInstallCall = killingHook(noFailure, point, nullptr); // failed, never killed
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
        table += tableRow(point, calls[point], outcome, startAgain(oldBuild));
    }
    std::cout << table;
}

} // namespace
} // namespace updater::test
