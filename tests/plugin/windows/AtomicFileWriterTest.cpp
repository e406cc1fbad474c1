/*
 * Checks on Windows that a file is replaced either completely or not at all. Each test starts with
 * an old file in a temporary folder and takes a writer through open, write and commit, where a
 * returned error code that converts to false means success. Afterwards it checks the folder's
 * entries, so a forgotten temporary file fails the test as surely as wrong content does.
 */
#include "foundation/AtomicFileWriter.h"

#include "foundation/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using korvid::test::readFile;
using korvid::test::TemporaryFolder;

class AtomicFileWriterTest : public testing::Test {
protected:
    void SetUp() override { std::ofstream(target, std::ios::binary) << "old settings"; }

    std::vector<std::filesystem::path> folderEntries() const {
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            entries.push_back(entry.path().filename());
        }
        return entries;
    }

    TemporaryFolder folder;
    // Declared after folder because members are initialized in that order and this path is built
    // from it. The name mixes accents and CJK letters, which a conversion through a narrow code
    // page could damage.
    std::filesystem::path target = folder.path() / u8"réglages 東京.json";
};

// A plain rename fails over an existing file there; the writer must replace it.
TEST_F(AtomicFileWriterTest, ReplacesAnExistingFileAndLeavesNothingBeside) {
    util::AtomicFileWriter writer(target);
    ASSERT_FALSE(writer.open());
    ASSERT_FALSE(writer.write("new settings"));
    ASSERT_FALSE(writer.commit());

    EXPECT_EQ(readFile(target), "new settings");
    EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{target.filename()});
}

TEST_F(AtomicFileWriterTest, AWriteNeverCommittedKeepsTheOldFileWhole) {
    {
        // The inner block ends the writer's life without a commit; the checks after it see what
        // its destructor left behind.
        util::AtomicFileWriter writer(target);
        ASSERT_FALSE(writer.open());
        ASSERT_FALSE(writer.write("half of the new"));
    }
    EXPECT_EQ(readFile(target), "old settings");
    EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{target.filename()});
}

// Another program holding the file open without sharing its deletion makes the replacing move
// fail: the error is reported and the old file stays as it was.
TEST_F(AtomicFileWriterTest, AFailedReplacementReportsItAndKeepsTheOldFileWhole) {
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Declared outside the block so that the error outlives the writer, whose cleanup must be over
    // before the folder is listed.
    std::error_code error;
    {
        util::AtomicFileWriter writer(target);
        ASSERT_FALSE(writer.open());
        ASSERT_FALSE(writer.write("new settings"));
        error = writer.commit();
    }
    // Closed before the checks, as an open handle without delete sharing would also keep the
    // temporary folder from being removed.
    CloseHandle(held);

    EXPECT_TRUE(error);
    EXPECT_EQ(readFile(target), "old settings");
    EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{target.filename()});
}

TEST_F(AtomicFileWriterTest, AMissingFolderFailsAtOpen) {
    // The subfolder is never created, and the writer must not create it either: the listing still
    // shows only the old file.
    util::AtomicFileWriter writer(folder.path() / u8"fehlt ü" / "config.json");
    EXPECT_TRUE(writer.open());
    EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{target.filename()});
}

} // namespace
