// What the next start does with an install that stopped part-way: one updater at a time per
// plug-in folder, a record trusted for no name it holds, and only the install's own files moved,
// each told by its size and digest, so a folder changed since, or a file a power cut emptied, is
// never taken for the install's.
#include "CrashPointFixture.h"

#include "updater/install/folder_lock.h"
#include "updater/install/install_record.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include "ChildProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace updater::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Copies the tree, leaving out what a running updater holds open (its lock, its log).
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == FolderLock::fileName || name.ends_with("-update-log.txt")) {
            continue;
        }
        const auto target = to / entry.path().lexically_relative(from);
        if (entry.is_directory()) {
            std::filesystem::create_directories(target);
        } else {
            std::filesystem::copy_file(entry.path(), target);
        }
    }
}

class RecoveryTest : public CrashPointFixture {
protected:
    // The plug-in folder as a kill just before that call of the install leaves it: a copy made at
    // the call, put in the folder's place once the install has ended. No process dies, so this
    // runs on every system; the crash-point tests kill for real.
    void stopInstallBefore(const std::string& call, const std::filesystem::path& path) {
        stopInstallBefore(call, [&path](const std::filesystem::path& at) { return at == path; });
    }
    void stopInstallBefore(const std::string& call, const std::function<bool(const std::filesystem::path&)>& isPath) {
        ASSERT_TRUE(load().result.data);
        TemporaryFolder copy;
        bool copied = false;
        beforeInstallCall = [&](std::string_view name, const std::filesystem::path& at) {
            if (!copied && name == call && isPath(at)) {
                copyTree(tree.pluginFolder(), copy.path() / "stopped");
                copied = true;
            }
            return std::error_code();
        };
        update();
        beforeInstallCall = nullptr;
        updater.reset();
        ASSERT_TRUE(copied) << "no such call " << call;
        std::filesystem::remove_all(tree.pluginFolder());
        copyTree(copy.path() / "stopped", tree.pluginFolder());
    }

    std::filesystem::path stagingFolder() const {
        const auto found = InterruptedInstall::findIn(tree.pluginFolder());
        EXPECT_THAT(found, SizeIs(1));
        return found.empty() ? std::filesystem::path() : found.front();
    }

    // The record's file for that target, relative to the plug-in folder.
    InstallRecord::File recorded(const std::string& target) const {
        const auto found = InstallRecord::readFrom(stagingFolder());
        for (const InstallRecord::File& file : found.value().record.files) {
            if (file.target == target) {
                return file;
            }
        }
        ADD_FAILURE() << "the record has no " << target;
        return {};
    }

    // A second updater on the same folder, as a user may start one while the first works, and what
    // its load delivered once the loop ran.
    struct SecondUpdater {
        std::unique_ptr<Updater> engine;
        std::optional<LoadOutcome> loaded;
        std::string treeBefore;
        std::string treeAfter;
    };
    void startSecondUpdater(SecondUpdater& second) {
        second.treeBefore = describeTree(tree.pluginFolder(), {logFile(), lockFile()});
        second.engine = std::make_unique<Updater>(tree.rootPath(), nullptr, nullptr, services());
        second.engine->loadData([&second](LoadOutcome outcome) { second.loaded = std::move(outcome); });
        second.treeAfter = describeTree(tree.pluginFolder(), {logFile(), lockFile()});
    }
};

TEST_F(RecoveryTest, ASecondUpdaterDuringAnInstallChangesNothingAndTheInstallEndsWhole) {
    const std::string oldBuild = build();
    installCalls();
    ASSERT_TRUE(load().result.data);
    SecondUpdater second;
    beforeInstallCall = [&](std::string_view name, const std::filesystem::path& path) {
        if (!second.engine && name == "rename" && path == tree.binary()) {
            startSecondUpdater(second);
        }
        return std::error_code();
    };
    const auto result = update();
    beforeInstallCall = nullptr;
    ASSERT_TRUE(second.engine);
    EXPECT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(wholeBuild(oldBuild), "new");
    EXPECT_THAT(logText(), Not(HasSubstr("both builds")));
    runUntil([&] { return second.loaded.has_value(); });
    EXPECT_EQ(second.loaded->result.message, std::string(FolderLock::heldElsewhere));
    EXPECT_EQ(second.treeAfter, second.treeBefore) << "the second updater took nothing for an interrupted install";

    // Once the first has ended, Retry in the second loads as any start does.
    updater.reset();
    second.loaded.reset();
    second.engine->loadData([&second](LoadOutcome outcome) { second.loaded = std::move(outcome); });
    runUntil([&] { return second.loaded.has_value(); });
    EXPECT_TRUE(second.loaded->result.data) << second.loaded->result.message.value_or("");
    EXPECT_EQ(second.engine->state(), UpdateState::upToDate);
}

// The lock lives in the plug-in folder, which an install writes anyway: a whole update writes
// nothing into the updater folder but its log.
TEST_F(RecoveryTest, AnUpdateWritesNothingIntoTheUpdaterFolderButItsLog) {
    const std::string before = describeTree(tree.updaterFolder(), {logFile()});
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(describeTree(tree.updaterFolder(), {logFile()}), before);
    EXPECT_TRUE(std::filesystem::exists(lockFile()));
}

TEST_F(RecoveryTest, ASecondUpdaterDuringTheRecoveryChangesNothing) {
    const std::string oldBuild = build();
    installCalls();
    stopInstallBefore("rename", tree.pluginFolder() / "version.json");
    SecondUpdater second;
    beforeInstallCall = [&](std::string_view, const std::filesystem::path&) {
        if (!second.engine) {
            startSecondUpdater(second);
        }
        return std::error_code();
    };
    engine();
    beforeInstallCall = nullptr;
    ASSERT_TRUE(second.engine);
    runUntil([&] { return second.loaded.has_value(); });
    EXPECT_EQ(second.loaded->result.message, std::string(FolderLock::heldElsewhere));
    EXPECT_EQ(second.treeAfter, second.treeBefore);
    EXPECT_THAT(logText(), HasSubstr("Finished the interrupted update"));
    EXPECT_EQ(startAgain(oldBuild), "new");
}

// Build 7, the download for a fresh install, unpacked by hand over a folder whose install of build
// 6 was killed: none of build 6's files goes over build 7's, and build 7 is what the start sees.
TEST_F(RecoveryTest, AFolderChangedSinceTheKillIsLeftAsItIsAndNamed) {
    installCalls();
    stopInstallBefore("rename", tree.binary());
    tree.writeVersion("1.0.7", 7);
    writeFile(tree.binary(), "binary, build 7");
    writeFile(tree.pluginFolder() / "readme.txt", "read-me, build 7");
    writeFile(tree.pluginFolder() / "presets" / "default.kvd.json", "preset, build 7");
    const std::string build7 = build();
    const std::filesystem::path staging = stagingFolder();
    const std::string stagingBefore = describeTree(staging);

    const auto loaded = load();
    EXPECT_EQ(build(), build7) << "nothing was moved";
    EXPECT_EQ(describeTree(staging), stagingBefore) << "the record and every kept file stay";
    EXPECT_TRUE(loaded.result.data) << loaded.result.message.value_or("");
    EXPECT_EQ(engine().state(), UpdateState::localInconsistency) << "build 7 is not published: as at any start";
    const std::string log = logText();
    for (const std::string& name :
         std::vector<std::string>{"Korvid/version.json", "Korvid/readme.txt", "Korvid/presets/default.kvd.json",
                                  "Korvid/" + binaryTarget()}) {
        EXPECT_THAT(log, HasSubstr(name + " holds neither the interrupted update's new file nor the one it replaced"));
    }
    EXPECT_THAT(log, AllOf(Not(HasSubstr("Finished the interrupted")), Not(HasSubstr("Undid the interrupted"))));
    EXPECT_THAT(engine().interruptedInstallProblems(),
                ElementsAre(AllOf(HasSubstr("4 of its files differ"), HasSubstr("Nothing was moved"),
                                  HasSubstr(utf8Text(staging.filename())))));

    // An update installs build 6 over it, whole: the record left as it was is needed no more, and
    // its folder goes, said once; the start after finds nothing of it.
    ASSERT_TRUE(update().data);
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    EXPECT_THAT(logText(), HasSubstr("is needed no more: the update just installed a whole build"));
    updater.reset();
    std::filesystem::remove(logFile());
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(logFile())) << "nothing left to recover, so no log of a recovery";
}

// Records no install leaves: one that names a target twice (in another letter case too, which a
// case-insensitive file system takes for the same file), and a staging folder with an install record
// and an undo record beside it. Each staged and kept file is whole, so only that stops it.
TEST_F(RecoveryTest, RecordsNoInstallLeavesAreLeftUntouched) {
    struct Case {
        const char* label;
        // Each a file line's staged name and target.
        std::vector<std::pair<std::string, std::string>> files;
        bool undoRecordBeside;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"a target twice", {{"0", "readme.txt"}, {"1", "readme.txt"}}, false, "names \"readme.txt\" twice"},
        {"a target twice but for case",
         {{"0", "readme.txt"}, {"1", "README.txt"}},
         false,
         "names \"README.txt\" twice"},
        {"a staged file twice",
         {{"0", "readme.txt"}, {"0", "presets/default.kvd.json"}},
         false,
         "names \"0\" in the staging folder twice"},
        {"two records", {{"0", "readme.txt"}}, true, "holds both \"install-record.txt\" and \"undo-record.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layOutBuild5();
        const std::filesystem::path staging = tree.pluginFolder() / ".update-staging-0123456789abcdef";
        std::string lines;
        for (const auto& [staged, target] : c.files) {
            writeFile(staging / staged, "new read-me");
            writeFile(staging / (staged + ".installed"), "old read-me");
            lines += fmt::format("file\t{}\t11\t{}\treplaces\t11\t{}\t{}\n", staged, md5Hex("new read-me"),
                                 md5Hex("old read-me"), target);
        }
        const std::string record = "korvid install record 2\n" + lines + "end\n";
        writeFile(staging / "install-record.txt", record);
        if (c.undoRecordBeside) {
            writeFile(staging / "undo-record.txt", record);
        }
        const std::string before = describeTree(tree.pluginsFolder(), {logFile(), lockFile()});

        engine();
        EXPECT_EQ(describeTree(tree.pluginsFolder(), {logFile(), lockFile()}), before) << "nothing was moved";
        EXPECT_THAT(logText(), AllOf(HasSubstr("cannot be read"), HasSubstr(c.named)));
        EXPECT_THAT(engine().interruptedInstallProblems(), ElementsAre(HasSubstr("Nothing of it was done")));
    }
}

// What a power cut can leave under a record that reads whole: a staged or kept file whose bytes
// never reached the disk, emptied or cut short.
struct PowerCut {
    const char* label;
    Package package;
    // The install stopped just before this target's rename, relative to the plug-in folder.
    std::string stoppedBefore;
    // Which files it left damaged: the kept old one or else the staged new one, the target, and
    // whether emptied or halved.
    struct Damage {
        bool keptOld;
        std::string target;
        bool emptied;
    };
    std::vector<Damage> damaged;
    // "old", "new", or "refused": left as it is, named.
    std::string outcome;
    // Whether the outcome holds by bytes alone: a file both builds hold alike whose staged copy is
    // damaged stays the installed one, with its mode.
    bool bytesOnly = false;
};

void PrintTo(const PowerCut& c, std::ostream* out) {
    *out << c.label;
}

class PowerCutTest : public RecoveryTest, public ::testing::WithParamInterface<PowerCut> {};

const std::string binary = std::string(binaryFolder) + "/Korvid.xpl";
// A file the released package leaves as it was.
const std::string unchanged = "licenses/index.txt";

INSTANTIATE_TEST_SUITE_P(
    States, PowerCutTest,
    ::testing::Values(
        PowerCut{"StagedBinaryEmptied", Package::everyFileChanged, binary, {{false, binary, true}}, "old"},
        PowerCut{"StagedBinaryCutShort", Package::everyFileChanged, binary, {{false, binary, false}}, "old"},
        PowerCut{"StagedVersionFileEmptied",
                 Package::everyFileChanged,
                 "version.json",
                 {{false, "version.json", true}},
                 "old"},
        PowerCut{
            "KeptBinaryEmptiedAfterItsRename", Package::everyFileChanged, "readme.txt", {{true, binary, true}}, "new"},
        PowerCut{"KeptBinaryAndStagedReadMeBothDamaged",
                 Package::everyFileChanged,
                 "readme.txt",
                 {{true, binary, true}, {false, "readme.txt", false}},
                 "refused"},
        // The released package renames its unchanged licence index before the binary.
        PowerCut{"ReleasedStagedBinaryEmptied", Package::asReleased, binary, {{false, binary, true}}, "old"},
        PowerCut{"ReleasedStagedUnchangedFileEmptied",
                 Package::asReleased,
                 unchanged,
                 {{false, unchanged, true}},
                 "new",
                 true},
        PowerCut{"ReleasedKeptUnchangedFileEmptiedAfterItsRename",
                 Package::asReleased,
                 binary,
                 {{true, unchanged, true}},
                 "new"},
        PowerCut{"ReleasedStagedVersionFileEmptied",
                 Package::asReleased,
                 "version.json",
                 {{false, "version.json", true}},
                 "old"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_P(PowerCutTest, TheNextStartEndsInAWholeBuildOrANamedRefusal) {
    const PowerCut& cut = GetParam();
    usePackage(cut.package);
    const std::string oldBuild = build();
    installCalls();
    stopInstallBefore("rename", tree.pluginFolder() / pathFromUtf8(cut.stoppedBefore));
    for (const auto& damage : cut.damaged) {
        const InstallRecord::File file = recorded(damage.target);
        const auto path = stagingFolder() / (damage.keptOld ? file.keptOldName() : file.stagedNewName);
        std::filesystem::resize_file(path, damage.emptied ? 0 : std::filesystem::file_size(path) / 2);
    }
    const std::string before = build();

    engine();
    if (cut.outcome == "refused") {
        EXPECT_EQ(build(), before) << "nothing was moved";
        EXPECT_THAT(InterruptedInstall::findIn(tree.pluginFolder()), SizeIs(1));
        EXPECT_THAT(logText(), HasSubstr("the installed file that Korvid/" + binary + " replaced is not kept whole"));
        EXPECT_THAT(logText(), HasSubstr("the new file for Korvid/readme.txt is not staged whole"));
        EXPECT_THAT(engine().interruptedInstallProblems(),
                    ElementsAre(AllOf(HasSubstr("2 of its files differ"), HasSubstr("Korvid/readme.txt"))));
        return;
    }
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    const auto compared = cut.bytesOnly ? Compared::bytesOnly : Compared::withModes;
    EXPECT_EQ(wholeBuild(oldBuild, compared), cut.outcome);
    EXPECT_EQ(startAgain(oldBuild, compared), cut.outcome);
    EXPECT_NE(readFile(tree.binary()), "") << "no emptied file is ever put in place";
}

// A record whose names a damaged file or anyone who may write into the plug-in folder chose.
struct HostileRecord {
    const char* label;
    std::string staged;
    std::string target;
    // A run of folders to make, or none.
    std::string folders;
};

void PrintTo(const HostileRecord& c, std::ostream* out) {
    *out << c.label;
}

class HostileRecordTest : public RecoveryTest, public ::testing::WithParamInterface<HostileRecord> {
protected:
    TemporaryFolder outside;
};

INSTANTIATE_TEST_SUITE_P(
    Names, HostileRecordTest,
    ::testing::Values(HostileRecord{"TargetClimbsOut", "0", "../outside.txt", ""},
                      HostileRecord{"TargetClimbsOutFromInside", "0", "docs/../../outside.txt", ""},
                      HostileRecord{"AbsoluteTarget", "0", "@outside", ""},
                      HostileRecord{"StagedNameOutsideTheStagingFolder", "../../outside.txt", "readme.txt", ""},
                      HostileRecord{"AbsoluteStagedName", "@outside", "readme.txt", ""},
                      HostileRecord{"StagedNameNoInstallMakes", "007", "readme.txt", ""},
                      HostileRecord{"EmptyPartInTheTarget", "0", "docs//manual.txt", ""},
                      HostileRecord{"EmptyTarget", "0", "", ""}, HostileRecord{"TheRootItself", "0", ".", ""},
                      HostileRecord{"TheUpdatersOwnFile", "0", "updater/linux/updater.json", ""},
                      HostileRecord{"FolderRunClimbsOut", "0", "readme.txt", "../made"},
                      HostileRecord{"AbsoluteFolderRun", "0", "readme.txt", "@outside"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_P(HostileRecordTest, IsLeftInPlaceNamedAndNeverActedOn) {
    const HostileRecord& c = GetParam();
    const auto absoluteOutside = [&](const std::string& name) {
        if (name != "@outside") {
            return name;
        }
        const std::u8string path = (outside.path() / "outside.txt").generic_u8string();
        return std::string(path.begin(), path.end());
    };
    writeFile(outside.path() / "outside.txt", "a user's file");
    writeFile(tree.pluginsFolder() / "outside.txt", "a user's file");
    // Sizes and digests that match the files, so only the names are wrong.
    const std::filesystem::path staging = tree.pluginFolder() / ".update-staging-0123456789abcdef";
    writeFile(staging / "0", "new read-me");
    writeFile(staging / "0.installed", "a user's file");
    const auto recordOf = [](const std::string& staged, const std::string& target, const std::string& folders) {
        const auto content = [](const std::string& bytes) {
            return fmt::format("{}\t{}", bytes.size(), md5Hex(bytes));
        };
        const std::string run = folders.empty() ? "" : "folders\t0\t" + folders + "\n";
        return fmt::format("korvid install record 2\n{}file\t{}\t{}\treplaces\t{}\t{}\nend\n", run, staged,
                           content("new read-me"), content("a user's file"), target);
    };
    // The same record with names an install makes reads: only the names make this one unreadable.
    writeFile(staging / "install-record.txt", recordOf("0", "readme.txt", c.folders.empty() ? "" : "made"));
    ASSERT_TRUE(InstallRecord::readFrom(staging).has_value());
    const std::string record =
        recordOf(absoluteOutside(c.staged), absoluteOutside(c.target), absoluteOutside(c.folders));
    writeFile(staging / "install-record.txt", record);
    const std::string pluginsBefore = describeTree(tree.pluginsFolder());
    const std::string outsideBefore = describeTree(outside.path());

    engine();
    EXPECT_EQ(describeTree(tree.pluginsFolder(), {logFile(), lockFile()}), pluginsBefore)
        << "the record, its folder and every file stay as they were";
    EXPECT_EQ(describeTree(outside.path()), outsideBefore);
    EXPECT_THAT(logText(), AllOf(HasSubstr("cannot be read"), HasSubstr(".update-staging-0123456789abcdef")));
    EXPECT_THAT(engine().interruptedInstallProblems(),
                ElementsAre(AllOf(HasSubstr("cannot be read"), HasSubstr(".update-staging-0123456789abcdef"),
                                  HasSubstr("Nothing of it was done"))));

    // The next update installs over it, and once the folder holds that whole build the record is
    // needed no more: its folder goes, and nothing outside changes.
    ASSERT_TRUE(load().result.data);
    EXPECT_TRUE(update().data);
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    EXPECT_EQ(describeTree(outside.path()), outsideBefore);
    EXPECT_EQ(readFile(tree.pluginsFolder() / "outside.txt"), "a user's file");
}

} // namespace
} // namespace updater::test

namespace updater::test {
namespace {

// The clean-up once every file is in fails at one of its calls: the warning says what the next
// start or update then does, and that one does it.
struct FailedCleanUp {
    const char* label;
    // The call that fails: the record's removal, or the sync after it.
    std::string call;
    std::string warning;
    // Whether the next start clears the staging folder; else the next update does.
    bool clearedByTheNextStart;
};

void PrintTo(const FailedCleanUp& c, std::ostream* out) {
    *out << c.label;
}

class FailedCleanUpTest : public RecoveryTest, public ::testing::WithParamInterface<FailedCleanUp> {};

INSTANTIATE_TEST_SUITE_P(
    Calls, FailedCleanUpTest,
    ::testing::Values(FailedCleanUp{"RecordNotRemoved", "unlink", "and the next start completes it", true},
                      FailedCleanUp{"SyncAfterTheRecordFailed", "sync", "stays, and the next update clears it", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_P(FailedCleanUpTest, TheWarningSaysWhatTheNextStartDoes) {
    const FailedCleanUp& c = GetParam();
    const std::string oldBuild = build();
    installCalls();
    ASSERT_TRUE(load().result.data);
    bool recordRemoved = false;
    bool failed = false;
    beforeInstallCall = [&](std::string_view name, const std::filesystem::path& path) {
        const bool isRecord = path.filename() == InstallRecord::fileName;
        const bool failsHere = !failed && name == c.call && (c.call == "unlink" ? isRecord : recordRemoved);
        recordRemoved = recordRemoved || (name == "unlink" && isRecord);
        failed = failed || failsHere;
        return failsHere ? std::make_error_code(std::errc::io_error) : std::error_code();
    };
    const auto result = update();
    beforeInstallCall = nullptr;
    ASSERT_TRUE(failed);
    EXPECT_TRUE(result.data) << result.message.value_or("");
    EXPECT_THAT(logText(), AllOf(HasSubstr("Warning: "), HasSubstr(c.warning)));
    EXPECT_EQ(wholeBuild(oldBuild), "new");

    updater.reset();
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(leftovers().empty(), c.clearedByTheNextStart);
    EXPECT_TRUE(update().data);
    EXPECT_THAT(leftovers(), IsEmpty());
}

} // namespace
} // namespace updater::test

// Wine makes no links, and its permissions are not Linux's, so these run on Linux only.
#ifndef _WIN32
namespace updater::test {
namespace {

// Every name below the folder, and the folder itself, with its inode, size and change time: a file
// renamed away and back, or a folder whose names changed for a moment, shows.
std::string identities(const std::filesystem::path& folder) {
    std::set<std::string> lines;
    const auto add = [&](const std::filesystem::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        lines.insert(fmt::format("{} {} {} {}.{:09}", path.lexically_relative(folder).string(), status.st_ino,
                                 status.st_size, status.st_ctim.tv_sec, status.st_ctim.tv_nsec));
    };
    add(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        add(entry.path());
    }
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Folders or files of the plug-in folder moved elsewhere and linked back, as a user may keep the
// presets on another disk, after an install stopped.
class LinkTest : public RecoveryTest {
protected:
    struct Linked {
        std::filesystem::path inside;
        std::filesystem::path copy;
        bool wasThere;
    };

    // Replaces each path by a link to a copy of it outside, or to an empty folder where nothing is.
    void linkOutside(const std::vector<std::string>& paths) {
        for (const std::string& relative : paths) {
            const Linked link{tree.pluginFolder() / relative, outside.path() / std::to_string(linked.size()),
                              std::filesystem::exists(std::filesystem::symlink_status(tree.pluginFolder() / relative))};
            if (link.wasThere) {
                std::filesystem::copy(link.inside, link.copy, std::filesystem::copy_options::recursive);
            } else {
                std::filesystem::create_directory(link.copy);
            }
            std::filesystem::remove_all(link.inside);
            if (std::filesystem::is_directory(link.copy)) {
                std::filesystem::create_directory_symlink(link.copy, link.inside);
            } else {
                std::filesystem::create_symlink(link.copy, link.inside);
            }
            linked.push_back(link);
        }
    }

    // Each link replaced by what it stood for, as the user who reads the message puts it back.
    void putBackWhatTheLinksStoodFor() {
        for (const Linked& link : linked) {
            std::filesystem::remove(link.inside);
            if (link.wasThere) {
                std::filesystem::copy(link.copy, link.inside, std::filesystem::copy_options::recursive);
            }
        }
    }

    std::string outsideNow() const { return describeTree(outside.path()) + identities(outside.path()); }

    TemporaryFolder outside;
    std::vector<Linked> linked;
};

// The package changes every file, renaming them in the order presets, binary, added.txt,
// newdir/sub/added.txt, docs/manual.txt, readme.txt, version.json.
struct LinkedPath {
    const char* label;
    // The install stopped just before this call on this path, relative to the plug-in folder.
    std::string call;
    std::string stoppedAt;
    // Whether its put-back had begun: the record renamed to an undo record, as its first step does.
    bool undoing;
    // What is then moved outside and linked back.
    std::vector<std::string> linked;
    // "new" or "old" when it ends without a step through a link, else "refused".
    std::string outcome;
    // What the log names, for a refusal.
    std::string named;
};

void PrintTo(const LinkedPath& c, std::ostream* out) {
    *out << c.label;
}

class LinkedPathTest : public LinkTest, public ::testing::WithParamInterface<LinkedPath> {};

INSTANTIATE_TEST_SUITE_P(
    Records, LinkedPathTest,
    ::testing::Values(
        // The preset is in, the manual not: finishing moves the manual, undoing the preset.
        LinkedPath{"FinishAndUndoBothThroughLinks",
                   "rename",
                   "docs/manual.txt",
                   false,
                   {"presets", "docs"},
                   "refused",
                   "Korvid/docs/manual.txt lies behind the link Korvid/docs"},
        LinkedPath{"PutBackAndFinishBothThroughLinks",
                   "rename",
                   "docs/manual.txt",
                   true,
                   {"presets", "docs"},
                   "refused",
                   "Korvid/presets/default.kvd.json lies behind the link Korvid/presets"},
        LinkedPath{"FoldersMadeInALinkedFolder",
                   "rename",
                   "newdir/sub/added.txt",
                   false,
                   {"presets", "newdir"},
                   "refused",
                   "Korvid/newdir/sub lies behind the link Korvid/newdir"},
        LinkedPath{"TargetThatIsALink",
                   "rename",
                   "presets/default.kvd.json",
                   false,
                   {"readme.txt"},
                   "refused",
                   "Korvid/readme.txt is a link"},
        // Only the other way needs a step behind the link.
        LinkedPath{
            "FinishedBesideALinkedFolderItsFilesAreIn", "rename", "docs/manual.txt", false, {"presets"}, "new", ""},
        LinkedPath{"UndoneBesideALinkedFolderItsFilesAreOut",
                   "rename",
                   "presets/default.kvd.json",
                   false,
                   {"presets"},
                   "old",
                   ""},
        LinkedPath{"FoldersToMakeInALinkedFolderUndone", "mkdir", "newdir", false, {"newdir", "docs"}, "old", ""},
        // A put-back that would move the manual back out of the linked folder finishes instead.
        LinkedPath{
            "PutBackFinishedBesideALinkedFolderItsFilesAreIn", "rename", "readme.txt", true, {"docs"}, "new", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_P(LinkedPathTest, NothingOutsideChangesAndARefusalNamesTheFile) {
    const LinkedPath& c = GetParam();
    const std::string oldBuild = build();
    installCalls();
    stopInstallBefore(c.call, tree.pluginFolder() / c.stoppedAt);
    const std::filesystem::path staging = stagingFolder();
    if (c.undoing) {
        std::filesystem::rename(staging / InstallRecord::fileName, staging / InstallRecord::undoName);
    }
    linkOutside(c.linked);
    const std::string outsideBefore = outsideNow();
    const std::string before = describeTree(tree.pluginsFolder(), {logFile(), lockFile()});

    engine();
    EXPECT_EQ(outsideNow(), outsideBefore) << "nothing outside changed, not even for a moment";
    if (c.outcome == "refused") {
        EXPECT_EQ(describeTree(tree.pluginsFolder(), {logFile(), lockFile()}), before) << "nothing was moved";
        EXPECT_THAT(logText(), HasSubstr(c.named + ", which the updater never writes through"));
        EXPECT_THAT(logText(),
                    AllOf(Not(HasSubstr("Finished the interrupted")), Not(HasSubstr("Undid the interrupted"))));
        EXPECT_THAT(engine().interruptedInstallProblems(),
                    ElementsAre(AllOf(HasSubstr("Nothing was moved"), HasSubstr(utf8Text(staging.filename())))));
        // With each link replaced by what it stood for, the next start ends it as it would have.
        putBackWhatTheLinksStoodFor();
        EXPECT_EQ(startAgain(oldBuild), c.undoing ? "old" : "new");
        return;
    }
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    EXPECT_THAT(InterruptedInstall::findIn(tree.pluginFolder()), IsEmpty());
    EXPECT_THAT(logText(), HasSubstr(c.outcome == "new" ? "Finished the interrupted" : "Undid the interrupted"));
    putBackWhatTheLinksStoodFor();
    EXPECT_EQ(wholeBuild(oldBuild), c.outcome);
}

// Killed once every file was in, just before its record went, and the presets folder then linked:
// nothing needs a step there, so the install is finished; its folder goes, said once, and nothing
// outside changes.
TEST_F(LinkTest, ARecordWhoseFilesAreAllInPlaceIsDoneWithThoughALinkStands) {
    installCalls();
    stopInstallBefore("unlink", [](const std::filesystem::path& at) {
        return at.filename() == std::filesystem::path(InstallRecord::fileName);
    });
    const std::filesystem::path staging = stagingFolder();
    linkOutside({"presets"});
    const std::string outsideBefore = outsideNow();

    engine();
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(outsideNow(), outsideBefore);
    EXPECT_THAT(logText(), HasSubstr("Finished the interrupted update"));
    EXPECT_THAT(engine().interruptedInstallProblems(), IsEmpty());
    EXPECT_EQ(installedBuild(), 6);

    updater.reset();
    std::filesystem::remove(logFile());
    engine();
    EXPECT_FALSE(std::filesystem::exists(logFile())) << "said once: nothing is left to recover";
}

// What the body returns, run as an ordinary user: root passes every permission check, so as root
// it runs in a child process as nobody, over the tree handed to nobody.
std::string asAnOrdinaryUser(PluginTree& tree, const std::function<std::string()>& body) {
    if (geteuid() != 0) {
        return body();
    }
    tree.handTo(nobody);
    ChildProcess child(body, nobody);
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.output();
    return child.output();
}

// Its lock needs nothing an install does not: a read-only updater folder (its program's own
// folder, where the download goes, writable) updates, without its log, as it did before the lock.
TEST_F(RecoveryTest, AReadOnlyUpdaterFolderUpdates) {
    ::chmod(tree.updaterFolder().c_str(), 0555);
    const std::string outcome = asAnOrdinaryUser(tree, [this] {
        if (!load().result.data) {
            return std::string("not loaded");
        }
        const auto result = update();
        return result.data ? "installed; " + engine().logProblem().value_or("") : result.message.value_or("");
    });
    EXPECT_THAT(outcome, AllOf(HasSubstr("installed"), HasSubstr("The update log cannot be written")));
    EXPECT_EQ(installedBuild(), 6);
    EXPECT_EQ(readFile(tree.binary()), newBinary);
    ::chmod(tree.updaterFolder().c_str(), 0755);
}

// A start that cannot take the lock (here: the whole plug-in folder read-only) changes nothing and
// says why in the window and as one SEVERE line on the console, however often the window loads.
TEST_F(RecoveryTest, ARefusalAtStartGoesToTheConsoleOnce) {
    ::chmod(tree.pluginFolder().c_str(), 0555);
    const std::string before = pluginTree();
    const std::string outcome = asAnOrdinaryUser(tree, [this] {
        const auto first = load();
        const auto retried = load();
        return first.result.message.value_or("loaded") + "\n" + retried.result.message.value_or("loaded") + "\n" +
               consoleText();
    });
    ::chmod(tree.pluginFolder().c_str(), 0755);
    const std::string refusal = "The updater cannot lock the plug-in folder with " + utf8Text(lockFile()) + ": " +
                                std::make_error_code(std::errc::permission_denied).message() +
                                ". It changes nothing without that lock.";
    EXPECT_EQ(outcome.substr(0, 2 * (refusal.size() + 1)), refusal + "\n" + refusal + "\n");
    const std::string console = outcome.substr(std::min(outcome.size(), 2 * (refusal.size() + 1)));
    EXPECT_THAT(console, HasSubstr("SEVERE"));
    EXPECT_THAT(console, HasSubstr(refusal));
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_EQ(pluginTree(), before);
}

} // namespace
} // namespace updater::test
#endif
