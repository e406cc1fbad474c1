/*
 * Checks that an update installs build 6 whole or leaves the build 5 tree as it was, in the face
 * of damaged archives, links, missing rights, signals and leftovers. A test publishes a package,
 * loads it, runs the update, and then compares the tree, the installed build number and the log
 * with what they were or should be. Updates that must die by a signal or run without root's rights
 * go into a child process. The parent sees their effect only on disk and in the child's output, so
 * it loads again before asking for the engine's state.
 */
#include "Build6Fixture.h"
#include "ChildProcess.h"
#include "fixtures/WaitUntil.h"

#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Adds an update that is really subject to file permissions, whoever runs the tests.
class AllOrNothingTest : public Build6Fixture {
protected:
    // The update's message, or "". Root passes every permission check, so as root the update runs
    // in a child process as nobody, over a tree handed to nobody.
    std::string updateUnprivileged() {
        if (geteuid() != 0) {
            return update().message.value_or("");
        }
        // The tree changes hands before the child starts: only root may give files away, and
        // nobody could not write to a tree that root owns.
        tree.handTo(nobody);
        ChildProcess child([this] { return update().message.value_or(""); }, nobody);
        const int status = child.wait();
        // Without this check a crashed child with no output would look like an update that
        // succeeded with an empty message. It is an EXPECT because the ASSERT macros return no
        // value and cannot be used in a function that returns a string.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.output();
        return child.output();
    }
};

// The trouble sits in the last entry added, behind good ones, so an update that installed entries
// as it unpacked them would already have altered the tree when it failed.
TEST_F(AllOrNothingTest, UnpackFailuresInTheLastEntryChangeNothing) {
    const std::string bulky(4000, 'x');
    struct Case {
        const char* name;
        std::function<std::string(ZipBuilder)> archive;
        const char* named;
        // Only the read-only row needs to prepare the tree; the others keep this empty default.
        std::function<void()> prepare = [] {};
    };
    const auto flawed = [bulky](EntryFlaw flaw) {
        // The inner function copies flaw and bulky because it is called from the table, long after
        // flawed has returned.
        return [bulky, flaw](ZipBuilder builder) {
            return withFlaw(builder.file("Korvid/lin_x64/Korvid.xpl", newBinary).file("Korvid/last.txt", bulky).bytes(),
                            "Korvid/last.txt", flaw);
        };
    };
    const std::vector<Case> cases = {
        {"bad CRC", flawed(EntryFlaw::badCrc), "Korvid/last.txt"},
        {"encrypted entry", flawed(EntryFlaw::encrypted), "Korvid/last.txt"},
        {"unknown compression method", flawed(EntryFlaw::unknownMethod), "Korvid/last.txt"},
        {"inflates past its declared size", flawed(EntryFlaw::inflatesPastDeclaredSize), "Korvid/last.txt"},
        {"a folder and a file of one name",
         [](ZipBuilder builder) { return builder.folder("Korvid/docs/").file("Korvid/docs", "file").bytes(); },
         "Korvid/docs"},
        {"a file where the tree has a folder",
         [](ZipBuilder builder) { return builder.file("Korvid/lin_x64", "file").bytes(); }, "Korvid/lin_x64"},
        {"read-only lin_x64",
         [](ZipBuilder builder) { return builder.file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes(); },
         "Korvid/lin_x64/Korvid.xpl", [this] { ::chmod(tree.binary().parent_path().c_str(), 0555); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preparing comes before the snapshot below, so the changed folder mode does not count as
        // something the update did.
        c.prepare();
        publishBuild6(c.archive(build6()));
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginTree();

        const std::string message = updateUnprivileged();
        // The message must name the entry or file at fault, not just say that the update failed.
        EXPECT_THAT(message, HasSubstr(c.named));
        EXPECT_EQ(pluginTree(), before);
        EXPECT_EQ(installedBuild(), 5);
        EXPECT_EQ(severeLines(), 1) << logText();
        EXPECT_THAT(logText(), Not(HasSubstr("Update successful.")));
        ::chmod(tree.binary().parent_path().c_str(), 0755);
    }
}

TEST_F(AllOrNothingTest, LinkAnywhereAlongATargetIsRefusedBeforeAnyChange) {
    struct Case {
        const char* linked;
        const char* lastEntry;
    };
    // In each case the second package entry lies behind the link and the first, readme.txt, does
    // not. The unchanged tree thus shows that all targets are checked before even the harmless
    // file is written.
    for (const Case& c : {Case{"Korvid/presets", "Korvid/presets/default.kvd.json"},
                          Case{"Korvid/lin_x64", "Korvid/lin_x64/Korvid.xpl"}}) {
        SCOPED_TRACE(c.linked);
        TemporaryFolder outside;
        const auto link = tree.pluginsFolder() / c.linked;
        // The outside folder gets the same files as the real one, so following the link would work
        // without any error; the refusal has to come from the link itself.
        for (const auto& entry : std::filesystem::directory_iterator(link)) {
            std::filesystem::copy(entry.path(), outside.path() / entry.path().filename());
        }
        std::filesystem::remove_all(link);
        std::filesystem::create_directory_symlink(outside.path(), link);
        const std::string outsideBefore = describeTree(outside.path());
        publishBuild6(build6().file("Korvid/readme.txt", "new read-me").file(c.lastEntry, "new").bytes());
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginTree();

        const auto result = update();
        EXPECT_FALSE(result.data);
        EXPECT_THAT(result.message.value_or(""), HasSubstr(std::string(c.linked) + " is a link"));
        EXPECT_EQ(describeTree(outside.path()), outsideBefore);
        EXPECT_EQ(pluginTree(), before);
        EXPECT_EQ(severeLines(), 1);

        // Removing a symbolic link leaves its target alone. The copy then puts a real folder back,
        // so the next case starts with a single link in the tree.
        std::filesystem::remove(link);
        std::filesystem::copy(outside.path(), link);
    }
}

// The updater leaves its own files out of an install, so a package holding only those has as
// little to install as an empty one. Folder entries alone do not count either. All four must be
// reported as damage, not as an update that succeeded without doing anything.
TEST_F(AllOrNothingTest, PackagesWithNothingToInstallAreDamaged) {
    struct Case {
        const char* name;
        std::string archive;
    };
    const std::vector<Case> cases = {
        {"empty archive", emptyArchive()},
        {"empty download", ""},
        {"only the updater's own files", ZipBuilder().file("Korvid/updater/linux/korvid_updater", "x").bytes()},
        {"only folders", ZipBuilder().folder("Korvid/").folder("Korvid/new/").bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publishBuild6(c.archive);
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginTree();
        const auto result = update();
        EXPECT_FALSE(result.data);
        EXPECT_THAT(result.message.value_or(""), StartsWith("The downloaded package is damaged: "));
        EXPECT_EQ(pluginTree(), before);
        EXPECT_EQ(severeLines(), 1) << logText();
    }
}

// The renames of a large package take long enough to be caught in the middle from outside.
class InterruptedUpdateTest : public AllOrNothingTest {
protected:
    static constexpr int dataFiles = 3998;

    // The number is padded to four digits, so 7 gives Korvid/data/f0007.txt and the names sort in
    // the order of their numbers.
    static std::string dataName(int i) { return fmt::format("Korvid/data/f{:04}.txt", i); }

    // The data files go in by rising number, before the binary. interruptRenames relies on this
    // order when it takes file 0 as the sign that the renames have begun.
    void publishLargeBuild() {
        ZipBuilder builder = build6();
        for (int i = 0; i < dataFiles; ++i) {
            builder.file(dataName(i), "new " + std::to_string(i));
        }
        publishBuild6(builder.file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes());
    }

    int dataFilesIn() const {
        int count = 0;
        for (int i = 0; i < dataFiles; ++i) {
            // A missing file reads as an empty text and so never matches; only files with the new
            // content are counted.
            count += readFile(tree.pluginsFolder() / dataName(i)) == "new " + std::to_string(i);
        }
        return count;
    }

    // Takes the data folder away and restores the version file and the binary, the parts by which
    // these tests tell the two builds apart.
    void layOutBuild5() {
        std::filesystem::remove_all(tree.pluginFolder() / "data");
        tree.writeVersion("1.0.5", 5);
        writeFile(tree.binary(), installedBinary);
    }

    // Starts the update in a child and sends the signal once the first new file is in place;
    // true when the child was caught in the middle of the renames.
    bool interruptRenames(int signal, int& status) {
        ChildProcess child([this] { return update().message.value_or(""); });
        const auto firstRenamed = tree.pluginsFolder() / dataName(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // There is no pause in this loop, since the renames might be over before a sleeping parent
        // woke up. A child that ends early or the deadline stops the wait.
        while (!std::filesystem::exists(firstRenamed) && child.running() &&
               std::chrono::steady_clock::now() < deadline) {
        }
        if (child.running()) {
            child.signal(signal);
        }
        status = child.wait();
        // Both conditions are needed. The version file changes last, so build 6 here would mean
        // that the signal came after the renames, and a normal exit that it came too late or was
        // never sent.
        return WIFSIGNALED(status) && installedBuild() == 5;
    }
};

// A caught signal puts every file back; after a kill the old build number stays until the next
// start, which finishes the install.
TEST_F(InterruptedUpdateTest, SignalDuringTheRenamesLeavesAWholeBuildByTheNextStart) {
    publishLargeBuild();
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        layOutBuild5();
        // Loading after the old build is laid out makes the engine compare the package with build
        // 5, not with what the previous round installed.
        ASSERT_TRUE(load().result.data);
        int status = 0;
        // Tried again, on a fresh old build, until a signal lands among the renames.
        const bool caught = korvid::test::waitUntil(
            [&] {
                if (interruptRenames(signal, status)) {
                    return true;
                }
                layOutBuild5();
                return false;
            },
            std::chrono::minutes(2), std::chrono::milliseconds(0));
        ASSERT_TRUE(caught) << "the renames were never caught in the middle";
        // SIGTERM is caught so that the files can be put back, yet the process must still end by
        // that same signal, so that whoever started it sees the true cause.
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(installedBuild(), 5) << "the old build number stays until every file is in";
        // Dropping the engine before loading plays the next start of the program. After SIGKILL it
        // is this start that completes the install.
        updater.reset();
        ASSERT_TRUE(load().result.data);
        if (signal == SIGTERM) {
            // None of the new files may remain, and the folder made for them must be gone as well,
            // since build 5 had no data folder.
            EXPECT_EQ(dataFilesIn(), 0) << "every file put back";
            EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "data"));
            EXPECT_EQ(readFile(tree.binary()), installedBinary);
            EXPECT_THAT(logText(), HasSubstr("SEVERE"));
            EXPECT_THAT(logText(), HasSubstr("The update was interrupted by SIGTERM."));
            EXPECT_THAT(logText(), HasSubstr("Put back Korvid/presets/default.kvd.json"));
            EXPECT_THAT(leftovers(), ::testing::IsEmpty()) << "a caught signal cleans up at once";
            EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
        } else {
            // The next start finished the install from its record, every file staged.
            EXPECT_EQ(dataFilesIn(), dataFiles);
            EXPECT_EQ(installedBuild(), 6);
            EXPECT_EQ(readFile(tree.binary()), newBinary);
            EXPECT_THAT(leftovers(), ::testing::IsEmpty());
            EXPECT_THAT(logText(), HasSubstr("Finished the interrupted update"));
            EXPECT_EQ(engine().state(), UpdateState::upToDate);
            // After the kill the install is already complete and there is nothing left to update;
            // only the SIGTERM round goes on to the update below.
            continue;
        }

        // The next update completes it.
        const auto result = update();
        ASSERT_TRUE(result.data) << result.message.value_or("");
        EXPECT_EQ(dataFilesIn(), dataFiles);
        EXPECT_EQ(installedBuild(), 6);
        EXPECT_EQ(readFile(tree.binary()), newBinary);
        EXPECT_THAT(leftovers(), ::testing::IsEmpty());
        ASSERT_TRUE(load().result.data);
        EXPECT_EQ(engine().state(), UpdateState::upToDate);
    }
}

// Unlike the renames, the download touches none of the installed files, so there is nothing to put
// back. The test asks for the logged message, an unchanged tree and an end by the signal.
TEST_F(InterruptedUpdateTest, SignalDuringTheDownloadEndsWithTheMessageLoggedAndNothingChanged) {
    const std::string archive = build6().file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes();
    publishBuild6(archive);
    Reply trickle{200, "application/zip", archive};
    // At two bytes a second even 100 bytes take 50 seconds, longer than the 20 seconds allowed
    // below for the log line to appear, so the signal finds the download still running.
    trickle.trickleBytesPerSecond = 2;
    server.reply("/Korvid/package.zip", trickle);
    ASSERT_TRUE(load().result.data);
    const std::string before = pluginTree();
    ChildProcess child([this] { return update().message.value_or(""); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The child shares no memory with the test, so its log file is what shows that the download
    // has begun.
    while (readFile(logFile()).find("Downloading update...") == std::string::npos && child.running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (child.running()) {
        child.signal(SIGHUP);
    }
    const int status = child.wait();
    // WTERMSIG means something only for a process killed by a signal, so the test stops here
    // otherwise.
    ASSERT_TRUE(WIFSIGNALED(status)) << child.output();
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_THAT(logText(), HasSubstr("The update was interrupted by SIGHUP."));
    EXPECT_EQ(severeLines(), 1);
    EXPECT_EQ(pluginTree(), before);
}

// Started with SIGHUP ignored, as under nohup: a hang-up during the download leaves the update
// going; SIGTERM still interrupts it.
TEST_F(InterruptedUpdateTest, SignalIgnoredAtTheStartStaysIgnoredWhileTheOthersInterrupt) {
    const std::string archive = build6().file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes();
    // Far past the pause below, so a busy machine never ends the download before the signal does.
    lowSpeedTime = std::chrono::seconds(20);
    // SIGHUP must leave the update running to its end with build 6 installed, while SIGTERM, which
    // the child does not ignore, must end it with build 5 in place. The second round shows that
    // ignoring one signal does not switch off the handling of the others.
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        layOutBuild5();
        // The wait below looks for this attempt's log line.
        std::filesystem::remove(logFile());
        publishBuild6(archive);
        // Headers at once, the body after a pause: the signal lands while the download runs.
        server.reply("/Korvid/package.zip",
                     Reply{200, "application/zip", archive, false, std::chrono::milliseconds(1500)});
        ASSERT_TRUE(load().result.data);
        ChildProcess child([this] {
            // Set inside the child, this leaves the test process's own handling alone, and it
            // comes before update() so that the update finds the signal already ignored.
            std::signal(SIGHUP, SIG_IGN);
            // An update without a message is reported as "succeeded", which tells a finished child
            // from one that died before it wrote anything.
            return update().message.value_or("succeeded");
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (readFile(logFile()).find("Downloading update...") == std::string::npos && child.running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A child that had already ended would make the SIGHUP round pass without any signal
        // having arrived.
        ASSERT_TRUE(child.running()) << child.output();
        child.signal(signal);
        const int status = child.wait();
        if (signal == SIGHUP) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(child.output(), "succeeded");
            EXPECT_EQ(installedBuild(), 6);
            EXPECT_THAT(logText(), HasSubstr("Update successful."));
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << child.output();
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
            EXPECT_THAT(logText(), HasSubstr("The update was interrupted by SIGTERM."));
            EXPECT_EQ(installedBuild(), 5);
        }
    }
}

TEST_F(AllOrNothingTest, LeftoversOfAKilledRunGoAtTheNextUpdateAndLookalikesStay) {
    // Names of this kind end in 16 hex digits, and those of half-written files carry 16 before
    // ".part". Only such names may be cleaned up.
    const auto staging = tree.pluginFolder() / ".update-staging-0123456789abcdef";
    writeFile(staging / "7", "staged");
    const auto part = tree.binary().parent_path() / ".Korvid.xpl.fedcba9876543210.part";
    writeFile(part, "half");
    // Each of these misses the pattern in one way: notes.part has no leading dot and no digits,
    // "mine" is not hex, and 0123 has four digits instead of 16. They stand for a user's files and
    // must survive.
    const std::vector<std::filesystem::path> lookalikes = {tree.pluginFolder() / "notes.part",
                                                           tree.pluginFolder() / ".update-staging-mine" / "keep.txt",
                                                           tree.pluginFolder() / "presets" / ".x.0123.part"};
    for (const auto& path : lookalikes) {
        writeFile(path, "user file");
    }
    // The link made from this folder has a name that fits the staging pattern exactly. Cleaning up
    // must not follow it and delete what lies outside the plug-in folder.
    TemporaryFolder outside;
    writeFile(outside.path() / "7", "outside");
    std::filesystem::create_directory_symlink(outside.path(), tree.pluginFolder() / ".update-staging-00000000000000aa");

    publishBuild6(build6().file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes());
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_FALSE(std::filesystem::exists(part));
    for (const auto& path : lookalikes) {
        EXPECT_EQ(readFile(path), "user file") << path;
    }
    EXPECT_EQ(readFile(outside.path() / "7"), "outside");
    EXPECT_THAT(logText(), HasSubstr("Removing the leftover staging folder"));
}

// A rename needs the right to write to the folder, not to the file it replaces, so mode 0444 on
// the binary is no obstacle. The read-only lin_x64 row further up is the opposite case, where the
// folder itself forbids the change.
TEST_F(AllOrNothingTest, ReadOnlyFileInAWritableFolderIsStillReplaced) {
    publishBuild6(build6().file("Korvid/lin_x64/Korvid.xpl", newBinary).bytes());
    ASSERT_TRUE(load().result.data);
    ::chmod(tree.binary().c_str(), 0444);
    // An empty message means success here; the file contents below confirm that the install took
    // place.
    EXPECT_EQ(updateUnprivileged(), "");
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "default.kvd.json"), "new preset");
}

// Archives made by a common tool store Unix modes for files and folders; none may be refused.
TEST_F(AllOrNothingTest, PackageMadeByTheZipToolInstalls) {
    TemporaryFolder scratch;
    writeFile(scratch.path() / "Korvid" / "version.json", versionJson(6));
    writeFile(scratch.path() / "Korvid" / "lin_x64" / "Korvid.xpl", newBinary);
    writeFile(scratch.path() / "Korvid" / "presets" / "default.kvd.json", "new preset");
    writeFile(scratch.path() / "Korvid" / "updater" / "linux" / "korvid_updater", "new updater");
    // Changing into the scratch folder first makes the entry names begin with Korvid/, and -r adds
    // entries for the folders too. Without a package there is nothing to test, so a failing
    // command ends the test.
    ASSERT_EQ(std::system(("cd '" + scratch.path().string() + "' && zip -q -r package.zip Korvid").c_str()), 0);
    publishBuild6(readFile(scratch.path() / "package.zip"));
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "default.kvd.json"), "new preset");
    // The package does contain this file, but the updater does not install its own files, so none
    // may appear in its folder.
    EXPECT_FALSE(std::filesystem::exists(tree.workingDirectory() / "korvid_updater"));
    // A fresh load reads the installed version again; upToDate then shows that the version file
    // arrived with the rest.
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
}

} // namespace
} // namespace updater::test
