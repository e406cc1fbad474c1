// simhost's merge of a plug-in folder into the simulator's root, as an ordinary user runs it.
#include "simhost/SimRoot.h"
#include "foundation/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Root writes over a read-only file regardless, so run as root (as CI does) the program first
// drops to "nobody" for good: its cases need nothing more. Each case merges in a folder of its own.
class SimRoot : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0) {
            ASSERT_EQ(setgroups(0, nullptr), 0);
            ASSERT_EQ(setgid(kNobody), 0);
            ASSERT_EQ(setuid(kNobody), 0);
        }
        work.emplace();
        simhost::SimRoot::prepare(root());
    }

    fs::path source() const { return work->path() / "source/Plug"; }
    fs::path root() const { return work->path() / "root"; }
    fs::path merged() const { return root() / "Resources/plugins/Plug"; }
    void merge() const { simhost::SimRoot::installPlugin(root(), source() / "lin_x64/Plug.xpl"); }

    std::optional<korvid::test::TemporaryFolder> work;
};

// The plug-in folder a user copies holds its updater, a program, and may hold empty and read-only
// files: each arrives in the root as it is, also over the copies of an earlier merge.
TEST_F(SimRoot, AMergedPluginFolderKeepsEachFilesPermissionsAndItsEmptyFiles) {
    fs::create_directories(source() / "lin_x64");
    fs::create_directories(source() / "updater/linux");
    std::ofstream(source() / "lin_x64/Plug.xpl") << "binary";
    fs::copy_file("/bin/true", source() / "updater/linux/program");
    fs::permissions(source() / "updater/linux/program",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_exec);
    std::ofstream(source() / "empty.txt");
    fs::permissions(source() / "empty.txt", fs::perms::owner_read | fs::perms::owner_write);
    constexpr auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The second merge meets the first one's copies: one no longer a program, one read-only.
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        fs::remove(source() / "readme.txt");
        std::ofstream(source() / "readme.txt") << text;
        fs::permissions(source() / "readme.txt", readOnly);
        ASSERT_NO_THROW(merge());
        for (const char* file : {"lin_x64/Plug.xpl", "updater/linux/program", "empty.txt", "readme.txt"}) {
            EXPECT_EQ(fs::status(merged() / file).permissions(), fs::status(source() / file).permissions()) << file;
        }
        EXPECT_EQ(korvid::test::readFile(merged() / "readme.txt"), text);
        ASSERT_TRUE(fs::is_regular_file(merged() / "empty.txt"));
        EXPECT_EQ(fs::file_size(merged() / "empty.txt"), 0u);
        EXPECT_EQ(std::system((merged() / "updater/linux/program").c_str()), 0);
        fs::permissions(merged() / "updater/linux/program", fs::perms::owner_read | fs::perms::owner_write);
    }
}

} // namespace
