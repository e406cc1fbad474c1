/*
 * Checks how an update from build 5 to build 6 copes with the names and limits of the file system
 * under it: names that clash or cannot exist on Windows, links standing where the updater writes,
 * and volumes that are full or ignore letter case. Two tests only plan a package and read its
 * flags. The others publish a package, call load() and then update(), and compare the installed
 * files with a snapshot or with the new contents. Where a test needs a tmpfs or exFAT volume, it
 * is mounted before build 5 is laid out on it, and the test is skipped if the mount fails. The
 * updater has to be released before such a volume is remounted.
 */
#include "Build6Fixture.h"
#include "MountedVolume.h"

#include "updater/model/package_plan.h"
#include "updater/package/zip_archive.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Build 5 installed, build 6 published with the package under test, over whatever file system
// holds the plug-ins folder.
class FileSystemTest : public Build6Fixture {
protected:
    // Lays the installed build out again, as on a fresh volume mounted over the plug-ins folder.
    void layOutBuild5() {
        std::filesystem::create_directories(tree.workingDirectory());
        tree.writeVersion("1.0.5", 5);
        writeFile(tree.binary(), installedBinary);
        writeFile(tree.pluginFolder() / "readme.txt", "old read-me");
        // The settings name the test server's versions.json, which is where load() looks for the
        // newer build.
        tree.writeSettings(server.url("/Korvid/versions.json"));
    }

    // One flag of each planned entry of the archive, in archive order.
    std::vector<bool> plannedFlags(const std::string& archiveBytes, bool PlannedEntry::*flag) {
        // Works from the archive's bytes alone: the plan is built and read, but nothing is
        // published, downloaded or installed.
        const ZipArchive archive(openAsFile(archiveBytes));
        const PackagePlan plan(archive, tree.rootPath() / "..", tree.rootPath() / ".." / "version.json", logger);
        std::vector<bool> flags;
        for (const auto& entry : plan.entries()) {
            // The flag is a pointer to a member, so one helper serves both isVersionFile and
            // skipped. Each entry adds one value, which keeps position i of the result matched to
            // the i-th planned entry.
            flags.push_back(entry.*flag);
        }
        return flags;
    }

    // Lists one level only, with the names spelled as the folder reports them. The set compares by
    // exact case, so a second file that differed only in case would raise the count.
    std::set<std::string> namesIn(const std::filesystem::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// Refused on every system, so a package unpacks the same on NTFS, exFAT and ext4.
TEST_F(FileSystemTest, NamesThatCollideOrCannotExistOnWindowsAreDamagedBeforeAnyChange) {
    // The name labels the trace, the entries go into the package in the order given, and named is
    // the text the message must contain.
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        const char* named;
    };
    // In the two pairs that clash, each name is fine by itself, and the message is expected to
    // give the second one, where the clash shows. The control character is expected in escaped
    // form, as a backslash followed by x0a, not as a raw line break in the message.
    const std::vector<Case> cases = {
        {"two files equal but for letter case",
         {"Korvid/docs/Read.txt", "Korvid/DOCS/read.TXT"},
         "Korvid/DOCS/read.TXT"},
        {"equal under Unicode case folding",
         {"Korvid/\xc3\x89t\xc3\xa9.txt", "Korvid/\xc3\xa9T\xc3\x89.txt"},
         "Korvid/\xc3\xa9T\xc3\x89.txt"},
        {"a device name", {"Korvid/docs/nul.txt"}, "Korvid/docs/nul.txt"},
        {"a device name in capitals with two extensions", {"Korvid/COM7.tar.gz"}, "Korvid/COM7.tar.gz"},
        {"a folder that ends in a dot", {"Korvid/docs./a.txt"}, "Korvid/docs./a.txt"},
        {"a file that ends in a blank", {"Korvid/a.txt "}, "Korvid/a.txt "},
        {"a question mark in a preset's name", {"Korvid/presets/What?.kvd.json"}, "Korvid/presets/What?.kvd.json"},
        {"an asterisk", {"Korvid/a*b.txt"}, "Korvid/a*b.txt"},
        {"angle brackets", {"Korvid/<a>.txt"}, "Korvid/<a>.txt"},
        {"double quotes", {"Korvid/\"a\".txt"}, "Korvid/\"a\".txt"},
        {"a bar in a folder's name", {"Korvid/a|b/c.txt"}, "Korvid/a|b/c.txt"},
        {"a control character", {"Korvid/bad\nname.txt"}, "Korvid/bad\\x0aname.txt"},
    };
    // Laid out once for all cases: each must leave the tree unchanged, so the next one starts from
    // the same build 5.
    layOutBuild5();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipBuilder builder;
        // A version file and a binary make up the rest of the package, so the entries of the case
        // are what sets it apart from one that installs.
        builder.file("Korvid/version.json", versionJson(6)).file("Korvid/lin_x64/Korvid.xpl", newBinary);
        for (const auto& entry : c.entries) {
            builder.file(entry, "x");
        }
        publishBuild6(builder.bytes());
        ASSERT_TRUE(load().result.data);
        // Taken after load(), so the comparison covers only what update() does.
        const std::string before = pluginTree();
        const auto result = update();
        // A missing message becomes an empty string, which fails the match instead of throwing.
        EXPECT_THAT(result.message.value_or(""), StartsWith("The downloaded package is damaged: "));
        EXPECT_THAT(result.message.value_or(""), HasSubstr(c.named));
        EXPECT_EQ(pluginTree(), before);
    }
}

// Where the names are one file, "VERSION.json" is the version file, so it must go in last.
TEST_F(FileSystemTest, VersionFileIsFoundInAnyLetterCase) {
    layOutBuild5();
    // Three near misses in one archive: the right name in other letters, the right name one folder
    // too deep, and a longer name that merely begins with it. Only the first may be flagged.
    const std::string bytes = ZipBuilder()
                                  .file("Korvid/VERSION.json", versionJson(6))
                                  .file("Korvid/docs/version.json", "not it")
                                  .file("Korvid/version.json.txt", "not it")
                                  .bytes();
    EXPECT_EQ(plannedFlags(bytes, &PlannedEntry::isVersionFile), (std::vector<bool>{true, false, false}));
}

// Where the names are one file, "UPDATER/linux/Updater.json" is the updater's own settings.
TEST_F(FileSystemTest, UpdatersOwnFilesAreSkippedInAnyLetterCase) {
    layOutBuild5();
    // The word "updater" decides, in a folder or inside a file name and in any case. "update.json"
    // lacks the final r, so it must be installed, which guards against a match that is too wide.
    const std::string bytes = ZipBuilder()
                                  .file("Korvid/updater/linux/korvid_updater", "skipped")
                                  .file("Korvid/UPDATER/linux/Updater.json", "skipped")
                                  .file("Korvid/Updater/windows/korvid_updater.exe", "skipped")
                                  .file("Korvid/docs/MyUpDaTeRNotes.txt", "skipped: the word anywhere")
                                  .file("Korvid/presets/update.json", "installed")
                                  .file("Korvid/lin_x64/Korvid.xpl", "installed")
                                  .bytes();
    EXPECT_EQ(plannedFlags(bytes, &PlannedEntry::skipped), (std::vector<bool>{true, true, true, true, false, false}));
}

// The log is not essential to an install: a link in its place costs the log, not the update. The
// outside file must keep its bytes, and the problem is reported through logProblem() and the error
// output.
TEST_F(FileSystemTest, LinkAtTheLogNameIsNotWrittenThroughAndTheUpdateGoesOnSayingSo) {
    layOutBuild5();
    TemporaryFolder outside;
    writeFile(outside.path() / "log", "outside log");
    // Set before load(), so the link is already there at the first updater call this test makes.
    std::filesystem::create_symlink(outside.path() / "log", logFile());
    publishBuild6(ZipBuilder().file("Korvid/version.json", versionJson(6)).bytes());
    const auto loaded = load();
    ASSERT_TRUE(loaded.result.data) << loaded.result.message.value_or("") << loaded.error.value_or("");

    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(outside.path() / "log"), "outside log");
    EXPECT_EQ(installedBuild(), 6);
    ASSERT_TRUE(engine().logProblem().has_value());
    EXPECT_THAT(*engine().logProblem(), HasSubstr("is a link"));
    const std::string errors = errorText();
    EXPECT_THAT(errors, HasSubstr("The update log cannot be written"));
    // The first and last positions agree only if the prefix occurs no more than once. The check
    // above already demands the message itself.
    EXPECT_EQ(errors.find("korvid_updater:"), errors.rfind("korvid_updater:")) << "said once: " << errors;
}

// Unlike a link at the log's name, this one ends the update, since the package would have to be
// written through it.
TEST_F(FileSystemTest, LinkAtTheDownloadNameIsRefusedBeforeAnyChange) {
    layOutBuild5();
    TemporaryFolder outside;
    writeFile(outside.path() / "zip", "outside zip");
    std::filesystem::create_symlink(outside.path() / "zip", tree.workingDirectory() / "update.zip");
    publishBuild6(ZipBuilder().file("Korvid/version.json", versionJson(6)).bytes());
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();

    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("update.zip is a link"));
    EXPECT_EQ(readFile(outside.path() / "zip"), "outside zip");
    EXPECT_EQ(pluginTree(), before);
    // No request for the package means the link was noticed before the download began, not when
    // its bytes were to be saved.
    EXPECT_EQ(server.requestCount("/Korvid/package.zip"), 0);
}

// A folder that cannot be made (here: no inode left) is found before the first rename.
TEST_F(FileSystemTest, FolderThatCannotBeMadeChangesNothingAndSaysWhy) {
    std::string problem;
    // The mounted volume takes the place of whatever stood here, so build 5 is laid out only after
    // the mount.
    std::filesystem::remove_all(tree.pluginsFolder());
    // The small inode limit lets a few empty files use up the volume. On tmpfs an additional hard
    // link is charged an inode as a new file is, so second names count towards the total too.
    auto volume = MountedVolume::tmpfsWithInodes(tree.pluginsFolder(), 64, problem);
    if (!volume) {
        GTEST_SKIP() << "no small tmpfs: " << problem;
    }
    layOutBuild5();
    // The staged files are version.json, Korvid.xpl and a.txt, and the first two replace installed
    // ones. That gives the 3 and the 2 in the sum below, 9 inodes in all, which leaves none for
    // newdir.
    const std::string archive = ZipBuilder()
                                    .file("Korvid/version.json", versionJson(6))
                                    .file("Korvid/lin_x64/Korvid.xpl", newBinary)
                                    .file("Korvid/newdir/a.txt", "a")
                                    .bytes();
    publishBuild6(archive);
    ASSERT_TRUE(load().result.data);
    // Room for the log, the download, the staging folder, its three files, the second names of the
    // two installed files and the record, but not the folder.
    const long needed = 1 + 1 + 1 + 3 + 2 + 1;
    // The folder takes an inode itself, so it is made before the loop starts to measure. Each
    // empty file then takes one more, until exactly 9 are free.
    std::filesystem::create_directory(tree.pluginsFolder() / "filler");
    for (int i = 0; volume->freeInodes() > needed; ++i) {
        writeFile(tree.pluginsFolder() / "filler" / std::to_string(i), "");
    }
    // Also catches a volume that had fewer than 9 free from the start, where the loop would not
    // run at all.
    ASSERT_EQ(volume->freeInodes(), needed);
    const std::string before = pluginTree();

    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("Cannot create the folder Korvid/newdir"));
    // The expected wording comes from the standard library's own text for the error, so the test
    // does not depend on how the platform phrases it.
    EXPECT_THAT(result.message.value_or(""), HasSubstr(std::make_error_code(std::errc::no_space_on_device).message()));
    EXPECT_EQ(pluginTree(), before);
    EXPECT_EQ(installedBuild(), 5);
}

// Runs the inherited helpers on an exFAT volume, where names that differ only in case mean the
// same file.
class CaseInsensitiveTest : public FileSystemTest {
protected:
    void SetUp() override {
        std::string problem;
        // FUSE mounts only over an empty folder.
        std::filesystem::remove_all(tree.pluginsFolder());
        volume = MountedVolume::exfat(tree.pluginsFolder(), problem);
        // A skip in SetUp() keeps the test body from running, so the tests and helpers can use
        // volume without a null check.
        if (!volume) {
            GTEST_SKIP() << "no exFAT volume, so no case-insensitive file system to test on: " << problem;
        }
        layOutBuild5();
    }

    // Installs the package and mounts the volume afresh, so what is read next is what it holds.
    void installAndRemount(const std::string& archive) {
        publishBuild6(archive);
        ASSERT_TRUE(load().result.data);
        const auto result = update();
        ASSERT_TRUE(result.data) << result.message.value_or("");
        // Comes last, because the checks in the calling test should read from the freshly mounted
        // volume and not from what the system still had cached.
        ASSERT_TRUE(remountOnceTheUpdaterEnded());
    }

    // The updater holds its lock on the volume while it runs, as the program does until it ends.
    bool remountOnceTheUpdaterEnded() {
        // A file held open would keep the volume busy and stop the unmount. The next load() or
        // engine() makes a new updater, so callers may go straight on.
        updater.reset();
        return volume->remount();
    }

    // Null when the mount failed, in which case the test is skipped.
    std::unique_ptr<MountedVolume> volume;
};

// Files are read back under their old spelling, which works whichever spelling the folder now
// shows. The counts then prove that no second copy or leftover stands beside them.
TEST_F(CaseInsensitiveTest, EntriesInAnotherLetterCaseReplaceTheInstalledFiles) {
    installAndRemount(ZipBuilder()
                          .file("Korvid/README.TXT", "new read-me")
                          .file("Korvid/lin_x64/korvid.XPL", newBinary)
                          .folder("Korvid/LIN_X64/")
                          .file("Korvid/VERSION.json", versionJson(6))
                          .bytes());
    EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), "new read-me");
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_EQ(installedBuild(), 6);
    const auto names = namesIn(tree.pluginFolder());
    EXPECT_EQ(names.size(), 5u) << "one of each, no second one: readme, version, lin_x64, updater, the lock";
    // Just the binary: neither the old one under another name nor a staged copy may remain.
    EXPECT_EQ(namesIn(tree.binary().parent_path()).size(), 1u);
    // A new updater must read build 6 from the version file that arrived as VERSION.json, and so
    // find nothing newer on the server.
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
}

// The package's settings hold a different link, so if they replaced the installed ones the
// comparison of contents would show it.
TEST_F(CaseInsensitiveTest, UpdatersOwnFilesInAnotherLetterCaseAreLeftAlone) {
    const auto settings = tree.workingDirectory() / "updater.json";
    const std::string installedSettings = readFile(settings);
    installAndRemount(
        ZipBuilder()
            .file("Korvid/UPDATER/linux/Updater.json", R"({"versionsInfoLink": "https://elsewhere.example/"})")
            .file("Korvid/lin_x64/Korvid.xpl", newBinary)
            .file("Korvid/version.json", versionJson(6))
            .bytes());
    EXPECT_EQ(readFile(settings), installedSettings);
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_THAT(logText(), HasSubstr("Skipping Korvid/UPDATER/linux/Updater.json : updater package"));
}

// Refused before the renames, as on every other file system, instead of failing halfway through them.
TEST_F(CaseInsensitiveTest, PackagesThatCannotUnpackHereChangeNothing) {
    // messageStart tells the two kinds of refusal apart: a package that is invalid and one that is
    // damaged.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* messageStart;
        const char* named;
    };
    // In the first case the file NewDir and the folder needed for a.txt would have to share one
    // name on this volume. The message is expected to name the file.
    const std::vector<Case> cases = {
        {"a file and a folder equal but for case",
         {{"Korvid/NewDir", "a file"}, {"Korvid/newdir/a.txt", "in a folder"}},
         "The update package is invalid: ",
         "Korvid/NewDir"},
        {"a name exFAT cannot hold",
         {{"Korvid/presets/What?.kvd.json", "{}"}},
         "The downloaded package is damaged: ",
         "Korvid/presets/What?.kvd.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipBuilder builder;
        builder.file("Korvid/lin_x64/Korvid.xpl", newBinary);
        for (const auto& [name, bytes] : c.files) {
            builder.file(name, bytes);
        }
        publishBuild6(builder.file("Korvid/version.json", versionJson(6)).bytes());
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginTree();
        const auto result = update();
        EXPECT_THAT(result.message.value_or(""), StartsWith(c.messageStart));
        EXPECT_THAT(result.message.value_or(""), HasSubstr(c.named));
        // The tree is compared after a remount, so the check covers what the volume really holds.
        // It also ends this case's updater, and the next case starts with a new one.
        ASSERT_TRUE(remountOnceTheUpdaterEnded());
        EXPECT_EQ(pluginTree(), before);
        EXPECT_EQ(installedBuild(), 5);
    }
}

// The volume fills up midway through the renames, as another program writes to it: a folder
// that needs room for more names can take no more, the rename fails, and everything goes back.
TEST_F(CaseInsensitiveTest, VolumeFullDuringTheRenamesPutsEverythingBack) {
    ZipBuilder builder = build6();
    builder.file("Korvid/lin_x64/Korvid.xpl", newBinary).file("Korvid/readme.txt", "new read-me");
    // Long names take many directory entries each, so the new folder outgrows its first cluster.
    constexpr int manyFiles = 40;
    // Each name is 3 digits plus 197 letters, 200 characters. At 15 characters per exFAT name
    // entry that is 14 entries, plus 2 for the file itself: 16 entries of 32 bytes, or 512 bytes a
    // file. Forty files need 20,480 bytes of folder space.
    for (int i = 0; i < manyFiles; ++i) {
        builder.file(fmt::format("Korvid/many/{:03}{}", i, std::string(197, 'n')), "x");
    }
    publishBuild6(builder.bytes());
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();
    const auto filler = tree.pluginsFolder() / "filler";
    int renames = 0;
    // Every move is counted and then handed to the real one, so the failure comes from the full
    // volume and is not simulated. The lambda refers to renames and filler, which must outlive the
    // update.
    moveFile = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        // Once the preset, the binary, the read-me and the first file of the new folder are in.
        if (++renames == 7) {
            // Equality with 7 makes this happen once, just before the seventh move. Moves after it
            // find the volume full.
            std::ofstream out(filler, std::ios::binary);
            const std::string chunk(4096, 'f');
            // Each chunk is flushed so that a full volume shows up here and ends the loop, instead
            // of the bytes waiting in the stream's buffer.
            while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && out.flush()) {
            }
        }
        // Also carries out the seventh move, which can still succeed while the target folder has
        // room left in the space it already owns.
        return native_files::replacingMove(from, to);
    };

    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr(std::make_error_code(std::errc::no_space_on_device).message()));
    // The message must give both the cause and the outcome: the system's reason, and that the old
    // build is back.
    EXPECT_THAT(result.message.value_or(""), HasSubstr("Nothing was changed"));
    EXPECT_GT(renames, 7) << "the renames went on after the volume filled";
    // Gives the volume its room back before the updater is started on it again.
    std::filesystem::remove(filler);
    ASSERT_TRUE(remountOnceTheUpdaterEnded());
    EXPECT_EQ(pluginTree(), before);
    updater.reset();
    ASSERT_TRUE(load().result.data);
    // Build 5 is still the installed one, so build 6 is offered again as if the failed attempt had
    // not taken place.
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
}

} // namespace
} // namespace updater::test
