// Where a package's files land: its plug-in folder, the one folder at its top, is the plug-in
// folder the updater belongs to, whatever the user named it, and nothing goes beside it.
#include "Build6Fixture.h"

#include <gmock/gmock.h>

#include <set>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

#ifdef _WIN32
constexpr const char* updaterProgram = "korvid_updater.exe";
#else
constexpr const char* updaterProgram = "korvid_updater";
#endif

// A user who keeps versions apart renamed the folder the build made.
class RenamedFolderTest : public Build6Fixture {
protected:
    RenamedFolderTest() : Build6Fixture("Korvid-1.0.5") {}

    std::set<std::string> namesInPluginsFolder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tree.pluginsFolder())) {
            names.insert(utf8Text(entry.path().filename()));
        }
        return names;
    }

    // The whole plug-ins folder but the attempt's log, the download, which a failure keeps, and the
    // updaters' lock.
    std::string pluginsTree() const {
        return describeTree(tree.pluginsFolder(), {logFile(), tree.workingDirectory() / "update.zip", lockFile()});
    }

    static std::string updaterFile(const std::string& name) {
        return std::string("Korvid/updater/") + systemName + "/" + name;
    }
};

TEST_F(RenamedFolderTest, ThePackageInstallsIntoTheUpdatersOwnFolderAndNothingBesideIt) {
    const auto settings = tree.workingDirectory() / "updater.json";
    const std::string installedSettings = readFile(settings);
    writeFile(tree.workingDirectory() / updaterProgram, "running updater");
    publishBuild6(build6()
                      .file(std::string("Korvid/") + binaryFolder + "/Korvid.xpl", newBinary)
                      .file("Korvid/updater.json", R"({"versionsInfoLink": "https://elsewhere.example/"})")
                      .file(updaterFile("updater.json"), R"({"versionsInfoLink": "https://elsewhere.example/"})")
                      .file(updaterFile(updaterProgram), "new updater")
                      // One folder where names are compared without regard to case.
                      .file("KORVID/docs/notes.txt", "new notes")
                      .bytes());
    ASSERT_TRUE(load().result.data);
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);

    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(namesInPluginsFolder(), std::set<std::string>{"Korvid-1.0.5"}) << "nothing beside the user's folder";
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "default.kvd.json"), "new preset");
    EXPECT_EQ(readFile(tree.pluginFolder() / "docs" / "notes.txt"), "new notes");
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_EQ(readFile(settings), installedSettings);
    EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "updater.json"));
    EXPECT_EQ(readFile(tree.workingDirectory() / updaterProgram), "running updater");

    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate) << "the next check offers nothing new";
}

// Anything outside the package's plug-in folder would land in the plug-ins folder beside the
// user's, or nowhere the user looks.
TEST_F(RenamedFolderTest, EntriesOutsideThePackagesPluginFolderAreRefusedBeforeAnyChange) {
    struct Case {
        const char* name;
        ZipBuilder archive;
        const char* named;
        const char* why;
    };
    const auto outside = [](const char* name) { return std::move(build6().file(name, "outside")); };
    const std::vector<Case> cases = {
        {"a file beside the plug-in folder", outside("readme.txt"), "\"readme.txt\"", "outside the package's plug-in"},
        {"a second folder", outside("Other/readme.txt"), "\"Other/readme.txt\"",
         "outside the package's plug-in folder \"Korvid\""},
        {"a name that climbs out of it", outside("Korvid/../readme.txt"), "\"Korvid/../readme.txt\"",
         "outside the package's plug-in"},
        {"the plug-ins folder itself", std::move(build6().folder("Korvid/../")), "\"Korvid/../\"",
         "outside the package's plug-in"},
        {"a file before the plug-in folder",
         std::move(ZipBuilder().file("readme.txt", "outside").file("Korvid/version.json", versionJson(6))),
         "\"readme.txt\"", "outside the package's plug-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publishBuild6(c.archive.bytes());
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginsTree();

        const auto result = update();
        EXPECT_THAT(result.message.value_or(""), StartsWith("The update package is invalid: "));
        EXPECT_THAT(result.message.value_or(""), HasSubstr(c.named));
        EXPECT_THAT(result.message.value_or(""), HasSubstr(c.why));
        EXPECT_EQ(pluginsTree(), before);
        EXPECT_EQ(installedBuild(), 5);
        EXPECT_EQ(severeLines(), 1) << logText();
    }
}

} // namespace
} // namespace updater::test
