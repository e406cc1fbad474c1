#include "platform/windows/UpdaterStart.h"

#include "foundation/Utilities.h"
#include "plugin/XpEnvironment.h"

#include "ChildProcess.h"
#include "TempFolder.h"
#include "XplmStub.h"
#include "fixtures/WaitUntil.h"
#include "fixtures/WholeFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The updater where the plug-in's environment finds it, in a plug-in folder named with a blank,
// accents and CJK letters that the simulator reports in UTF-8.
class UpdaterStartTest : public testing::Test {
protected:
    TempFolder plugin;
    std::filesystem::path program;
    std::filesystem::path folder;

    void SetUp() override {
        xplm_stub::setPluginFilePath(util::Utf8FromPath(plugin.path / "win_x64" / "Korvid.xpl"));
        program = korvid::XpEnvironment().getUpdaterPath();
        folder = program.parent_path();
        std::filesystem::create_directories(folder);
    }
};

TEST_F(UpdaterStartTest, EnvironmentFindsTheUpdaterInThePluginFolder) {
    EXPECT_EQ(program.wstring(), plugin.path.wstring() + L"\\updater\\windows\\korvid_updater.exe");
}

using korvid::test::linesOf;
using korvid::test::readOnceWritten;
using korvid::test::waitUntil;

// At most a minute for each of the stand-in's files, so a stand-in that never runs cannot hang the
// test.
constexpr std::chrono::minutes kStandInDeadline{1};

TEST_F(UpdaterStartTest, RunsTheProgramFromItsPathInItsFolderWithoutArguments) {
    std::filesystem::copy_file(ThisProgram().parent_path() / "korvid_updater_standin.exe", program);

    std::optional<korvid::UpdaterStartFailure> failure = korvid::startUpdaterProcess(program);
    ASSERT_FALSE(failure) << failure->code << " " << failure->reason;
    // Returned while the stand-in still waits for its release: the start does not wait for it.
    const std::optional<std::string> recorded = readOnceWritten(folder / "record.txt", kStandInDeadline);
    ASSERT_TRUE(recorded) << "the stand-in never ran";
    EXPECT_FALSE(std::filesystem::exists(folder / "finished.txt"));
    std::ofstream(folder / "release") << "go";
    const std::optional<std::string> finished = readOnceWritten(folder / "finished.txt", kStandInDeadline);
    ASSERT_TRUE(finished) << "the stand-in never finished";

    const std::vector<std::string> record = linesOf(*recorded);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(util::PathFromUtf8(record[0]), program);
    EXPECT_EQ(util::PathFromUtf8(record[1]), folder);
    EXPECT_EQ(record[2], "1") << "the command line parses to more than the program's path";
    EXPECT_EQ(util::PathFromUtf8(record[3]), program);
    EXPECT_EQ(*finished, "released\n");
    // The finished stand-in may hold its file a moment longer; the folder goes once it has let go.
    waitUntil(
        [&] {
            std::error_code ignored;
            std::filesystem::remove(program, ignored);
            return !std::filesystem::exists(program);
        },
        std::chrono::seconds(20));
}

struct FailedStart {
    const char* name;
    const char* content; // nullptr: nothing at the path
    std::uint32_t code;
};

void PrintTo(const FailedStart& start, std::ostream* out) {
    *out << start.name;
}

class UpdaterStartFailureTest : public UpdaterStartTest, public testing::WithParamInterface<FailedStart> {};

TEST_P(UpdaterStartFailureTest, GivesTheSystemsCodeAndText) {
    if (GetParam().content != nullptr) {
        std::ofstream(program, std::ios::binary) << GetParam().content;
    }
    std::optional<korvid::UpdaterStartFailure> failure = korvid::startUpdaterProcess(program);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, GetParam().code);
    EXPECT_FALSE(failure->reason.empty());
    EXPECT_EQ(failure->reason.find_first_of("\r\n"), std::string::npos) << failure->reason;
}

INSTANTIATE_TEST_SUITE_P(Programs, UpdaterStartFailureTest,
                         testing::Values(FailedStart{"Nothing", nullptr, ERROR_FILE_NOT_FOUND},
                                         FailedStart{"NotAProgram", "Korvid updater, but only text",
                                                     ERROR_BAD_EXE_FORMAT}),
                         [](const testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

} // namespace
