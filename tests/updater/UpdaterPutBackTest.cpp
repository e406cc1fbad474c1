// A rename that fails midway puts every file the attempt replaced back and removes the folders it
// made, so the plug-in folder is as it was and the next start finds the old build.
#include "Build6Fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>
#include <system_error>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string binaryEntry = std::string("Korvid/") + binaryFolder + "/Korvid.xpl";

// Build 5 with files of several modes; build 6 replaces each of them, one with the same bytes (as a
// release leaves most of its licences), and adds files in the plug-in folder and in two new
// folders. Its renames, in order: each new file over its target or into its place (one rename
// each, the installed file kept under a second name beforehand), the version file last.
class PutBackTest : public Build6Fixture {
protected:
    static constexpr const char* licence = "the licence, alike in both builds";

    PutBackTest() {
        writeFile(tree.pluginFolder() / "docs" / "manual.txt", "old manual");
        writeFile(tree.pluginFolder() / "LICENSE.txt", licence);
#ifndef _WIN32
        // Windows refuses to replace a read-only file before any change; elsewhere a rename may.
        for (const char* name : {"docs/manual.txt", "LICENSE.txt"}) {
            std::filesystem::permissions(tree.pluginFolder() / name,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        }
        std::filesystem::permissions(tree.binary(), std::filesystem::perms::owner_all);
#endif
        publishBuild6(build6()
                          .file(binaryEntry, newBinary)
                          .file("Korvid/added.txt", "added")
                          .file("Korvid/newdir/sub/added.txt", "added in a new folder")
                          .file("Korvid/docs/manual.txt", "new manual")
                          .file("Korvid/readme.txt", "new read-me")
                          .file("Korvid/LICENSE.txt", licence)
                          .bytes());
    }

    // That rename of the attempt fails with the error; the others, putting back too, take place.
    void failRename(int failing, std::error_code error) {
        moveFile = [this, failing, error](const std::filesystem::path& from, const std::filesystem::path& to) {
            return ++renames == failing ? error : native_files::replacingMove(from, to);
        };
    }

    // The lines about putting files and folders back, in the order they were logged.
    std::vector<std::string> putBackLines() const {
        std::vector<std::string> lines;
        std::istringstream log(logText());
        for (std::string line; std::getline(log, line);) {
            for (const char* start : {"Put back ", "Removed ", "Cannot put back ", "Cannot remove "}) {
                if (const auto at = line.find(start); at != std::string::npos) {
                    lines.push_back(line.substr(at));
                }
            }
        }
        return lines;
    }

    int renames = 0;
};

struct FailedRename {
    const char* label;
    // Counting every rename of the attempt from 1.
    int failing;
    std::errc error;
    // How the message begins: it names the entry that failed.
    std::string messageStart;
    // The files put back, newest first; the two new folders always go after them.
    std::vector<std::string> putBack;
};

void PrintTo(const FailedRename& c, std::ostream* out) {
    *out << c.label;
}

class FailedRenameTest : public PutBackTest, public ::testing::WithParamInterface<FailedRename> {};

TEST_P(FailedRenameTest, PutsEveryFileBackAndTheNextStartFindsTheOldBuild) {
    const FailedRename& c = GetParam();
    ASSERT_TRUE(load().result.data);
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);
    const std::string before = pluginTree();
    failRename(c.failing, std::make_error_code(c.error));

    const auto result = update();
    EXPECT_FALSE(result.data);
    const std::string message = result.message.value_or("");
    EXPECT_THAT(message, StartsWith(c.messageStart));
    EXPECT_THAT(message, HasSubstr(std::make_error_code(c.error).message() +
                                   ". Nothing was changed: the plug-in folder is as it was before the update."))
        << "the system's reason, then the next sentence";
#ifndef _WIN32
    // Only a busy file is one a program may hold; a read-only folder or a full disk is not.
    EXPECT_EQ(message.find("The file might be in use") != std::string::npos,
              c.error == std::errc::device_or_resource_busy)
        << message;
#endif
    EXPECT_EQ(pluginTree(), before) << "names, bytes and modes as before the attempt";
    EXPECT_THAT(leftovers(), ::testing::IsEmpty());

    std::vector<std::string> expected = c.putBack;
    expected.push_back("Removed the folder Korvid/newdir/sub, which the update made");
    expected.push_back("Removed the folder Korvid/newdir, which the update made");
    EXPECT_EQ(putBackLines(), expected);
    EXPECT_THAT(logText(), HasSubstr(c.messageStart)) << "the entry that failed is logged";
    EXPECT_EQ(severeLines(), 1) << logText();
    EXPECT_THAT(logText(), Not(HasSubstr("Update successful.")));

    updater.reset();
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
}

std::string addedLine(const std::string& name) {
    return "Removed " + name + ", which the update added";
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, FailedRenameTest,
    ::testing::Values(FailedRename{"FirstInstalledFileHeld",
                                   1,
                                   std::errc::permission_denied,
                                   "Error deleting Korvid/presets/default.kvd.json for update.",
                                   {}},
                      FailedRename{"BinaryBusy",
                                   2,
                                   std::errc::device_or_resource_busy,
                                   "Error deleting " + binaryEntry + " for update.",
                                   {"Put back Korvid/presets/default.kvd.json"}},
                      FailedRename{"DiskFullAsTheFirstNewFileMovesIn",
                                   3,
                                   std::errc::no_space_on_device,
                                   "Cannot install Korvid/added.txt: ",
                                   {"Put back " + binaryEntry, "Put back Korvid/presets/default.kvd.json"}},
                      FailedRename{"NameRefusedInANewFolder",
                                   4,
                                   std::errc::filename_too_long,
                                   "Cannot install Korvid/newdir/sub/added.txt: ",
                                   {addedLine("Korvid/added.txt"), "Put back " + binaryEntry,
                                    "Put back Korvid/presets/default.kvd.json"}},
                      FailedRename{"ReadOnlyFileCannotBeReplaced",
                                   5,
                                   std::errc::operation_not_permitted,
                                   "Error deleting Korvid/docs/manual.txt for update.",
                                   {addedLine("Korvid/newdir/sub/added.txt"), addedLine("Korvid/added.txt"),
                                    "Put back " + binaryEntry, "Put back Korvid/presets/default.kvd.json"}},
                      FailedRename{"UnchangedFileHeld",
                                   7,
                                   std::errc::permission_denied,
                                   "Error deleting Korvid/LICENSE.txt for update.",
                                   {"Put back Korvid/readme.txt", "Put back Korvid/docs/manual.txt",
                                    addedLine("Korvid/newdir/sub/added.txt"), addedLine("Korvid/added.txt"),
                                    "Put back " + binaryEntry, "Put back Korvid/presets/default.kvd.json"}},
                      FailedRename{"VersionFileLast",
                                   8,
                                   std::errc::io_error,
                                   "Error deleting Korvid/version.json for update.",
                                   {"Put back Korvid/LICENSE.txt", "Put back Korvid/readme.txt",
                                    "Put back Korvid/docs/manual.txt", addedLine("Korvid/newdir/sub/added.txt"),
                                    addedLine("Korvid/added.txt"), "Put back " + binaryEntry,
                                    "Put back Korvid/presets/default.kvd.json"}}),
    [](const ::testing::TestParamInfo<FailedRename>& info) { return std::string(info.param.label); });

// What cannot go back is said file by file, kept for the user, and never reported as success.
TEST_F(PutBackTest, AFileThatCannotGoBackIsLoggedKeptAndReported) {
    ASSERT_TRUE(load().result.data);
    const std::string oldBinary = readFile(tree.binary());
    moveFile = [this](const std::filesystem::path& from, const std::filesystem::path& to) {
        if (++renames == 6) {
            return std::make_error_code(std::errc::io_error);
        }
        // The installed binary's way back from the staging folder.
        if (to == tree.binary() && from.filename().string().ends_with(".installed")) {
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        return native_files::replacingMove(from, to);
    };

    const auto result = update();
    EXPECT_FALSE(result.data);
    const std::string message = result.message.value_or("");
    EXPECT_THAT(message, StartsWith("Error deleting Korvid/readme.txt for update."));
    EXPECT_THAT(message, HasSubstr("1 of the files and folders it changed could not be put back"));
    EXPECT_THAT(message, Not(HasSubstr("Nothing was changed")));
    EXPECT_EQ(severeLines(), 2) << logText();
    EXPECT_THAT(logText(), Not(HasSubstr("Update successful.")));

    const std::string busy = std::make_error_code(std::errc::device_or_resource_busy).message();
    const std::string fault = "Cannot put back " + binaryEntry + ": " + busy + "; the installed file is kept as ";
    const auto lines = putBackLines();
    const auto faultLine =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(fault); });
    ASSERT_NE(faultLine, lines.end()) << logText();
    const std::filesystem::path keptAt = pathFromUtf8(faultLine->substr(fault.size()));
    EXPECT_EQ(readFile(keptAt), oldBinary);
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    // Every other file is back.
    EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), "old read-me");
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "default.kvd.json"), "old preset");
    EXPECT_EQ(readFile(tree.pluginFolder() / "docs" / "manual.txt"), "old manual");
    EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "added.txt"));
    EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "newdir"));
    EXPECT_EQ(installedBuild(), 5);

    // The next start puts it back before anything else, and the next update finds nothing left.
    moveFile = native_files::replacingMove;
    updater.reset();
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(readFile(tree.binary()), oldBinary);
    EXPECT_THAT(leftovers(), ::testing::IsEmpty());
    EXPECT_THAT(logText(), HasSubstr("Undid the interrupted update"));
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
}

// Another program puts a file where the update made a folder, after the plan and before the
// rename into it: the rename fails, the files go back, and that file is left alone, so the folders
// holding it stay and say so.
TEST_F(PutBackTest, AFolderReplacedByAFileBeforeItsRenameFailsItAndStays) {
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();
    const auto madeFolder = tree.pluginFolder() / "newdir" / "sub";
    moveFile = [madeFolder](const std::filesystem::path& from, const std::filesystem::path& to) {
        if (to.parent_path() == madeFolder && std::filesystem::is_directory(madeFolder)) {
            std::filesystem::remove(madeFolder);
            writeFile(madeFolder, "another program's");
        }
        return native_files::replacingMove(from, to);
    };

    const auto result = update();
    EXPECT_FALSE(result.data);
    const std::string message = result.message.value_or("");
    EXPECT_THAT(message, StartsWith("Cannot install Korvid/newdir/sub/added.txt: "));
    EXPECT_THAT(message, HasSubstr("2 of the files and folders it changed could not be put back"));
    const auto lines = putBackLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[lines.size() - 2],
                StartsWith("Cannot remove the folder Korvid/newdir/sub, which the update made"));
    EXPECT_THAT(lines.back(), StartsWith("Cannot remove the folder Korvid/newdir, which the update made"));
    EXPECT_EQ(readFile(madeFolder), "another program's");

    std::filesystem::remove_all(tree.pluginFolder() / "newdir");
    EXPECT_EQ(pluginTree(), before) << "every other file as before";
}

// A full disk while an installed file is linked or copied into the staging folder, before any
// change: the message says that, not that a file could not be deleted.
TEST_F(PutBackTest, AFileThatCannotBeKeptInTheStagingFolderIsSaidSo) {
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();
    beforeInstallCall = [](std::string_view call, const std::filesystem::path&) {
        return call == "link" ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
    };
    const auto result = update();
    const std::string message = result.message.value_or("");
    EXPECT_FALSE(result.data);
    EXPECT_THAT(message, StartsWith("Cannot keep the installed Korvid/version.json in the staging folder"));
    EXPECT_THAT(message, HasSubstr(std::make_error_code(std::errc::no_space_on_device).message()));
    EXPECT_THAT(message, Not(HasSubstr("Error deleting")));
    EXPECT_EQ(pluginTree(), before);
}

// A staging folder whose record cannot be read may hold the only copy of an installed file: it is
// left as it is and named in the log, at the start and by the next update, which still installs;
// once that update has put a whole build in place, the folder is needed no more and goes.
TEST_F(PutBackTest, AFolderWhoseRecordCannotBeReadIsLeftAndNamed) {
    const auto staging = tree.pluginFolder() / ".update-staging-0123456789abcdef";
    writeFile(staging / "install-record.txt", "korvid install record 1\nfile\t2\treplaces\n");
    writeFile(staging / "2.installed", "the only copy");
    // Without a record a staging folder holds nothing an install still needs.
    const auto plain = tree.pluginFolder() / ".update-staging-fedcba9876543210";
    writeFile(plain / "3", "staged, never installed");

    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
    EXPECT_THAT(logText(), HasSubstr("holds the record of an interrupted update that cannot be read"));
    EXPECT_THAT(logText(), HasSubstr(".update-staging-0123456789abcdef"));

    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_THAT(logText(), HasSubstr("holds the record of an interrupted update that cannot be read"));
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_FALSE(std::filesystem::exists(plain));
}

} // namespace
} // namespace updater::test
