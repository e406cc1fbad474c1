// The install's staging folder on Windows, where the updater asks for no long paths: each file it
// keeps there (a new file, the second name of a file it replaces, its record) must have a path
// within MAX_PATH, as its targets must. The longest of them is the record while it is written,
// ".update-staging-<16 hex>\install-record.part", 53 units below the plug-in folder: so a plug-in
// folder of 206 units is the longest that takes the package.
#include "Build6Fixture.h"

#include "updater/files/plain_path.h"
#include "updater/files/utf8_path.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::size_t longestPluginFolder = 206;

class WindowsPathLimitTest : public Build6Fixture {
protected:
    WindowsPathLimitTest() {
        publishBuild6(build6()
                          .file("Korvid/win_x64/Korvid.xpl", newBinary)
                          .file("Korvid/readme.txt", "new read-me")
                          .file("Korvid/newdir/added.txt", "added")
                          .bytes());
        beforeInstallCall = [this](std::string_view, const std::filesystem::path& path) {
            ++installCalls;
            longestCallPath = std::max(longestCallPath, path.native().size());
            return std::error_code();
        };
    }

    // Renames the plug-in folder so that its whole path, as the engine takes it, is that many UTF-16
    // units long.
    void lengthenPluginFolderTo(std::size_t length) {
        const std::size_t parent = plainPath(tree.pluginsFolder()).native().size() + 1;
        ASSERT_LT(parent + 6, length);
        tree.renamePluginFolder("Korvid" + std::string(length - parent - 6, 'x'));
        ASSERT_EQ(plainPath(tree.pluginFolder()).native().size(), length);
    }

    std::size_t installCalls = 0;
    std::size_t longestCallPath = 0;
};

// One unit under MAX_PATH for the longest path of the install, which is one in the staging folder.
TEST_F(WindowsPathLimitTest, TheLongestPluginFolderTakesThePackage) {
    lengthenPluginFolderTo(longestPluginFolder);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_EQ(longestCallPath, 259u) << "the longest path of a call is the one the check counts";
}

// At MAX_PATH, though every target and every staged file would fit: refused by the plan, before
// the staging folder is made, the plug-in folder as it was.
TEST_F(WindowsPathLimitTest, OneUnitLongerIsRefusedBeforeAnythingIsWritten) {
    lengthenPluginFolderTo(longestPluginFolder + 1);
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""),
                HasSubstr("while it installs would have paths of 260 UTF-16 units, more than the 259 this system "
                          "takes."));
    EXPECT_EQ(installCalls, 0u) << "no file-system call of the install was made";
    EXPECT_EQ(pluginTree(), before);
    EXPECT_THAT(leftovers(), IsEmpty());
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
    // The next start still offers the update, and refuses it the same way.
    updater.reset();
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
    EXPECT_FALSE(update().data);
    EXPECT_EQ(pluginTree(), before);
}

} // namespace
} // namespace updater::test
