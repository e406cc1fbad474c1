// A publication that fails or is killed between its moves into the site, two runs into one site,
// and what stopped runs leave: the site stays whole for every user at every point, and the next
// run finishes or undoes what the last one left and says which.
#include "ReleaseToolFixture.h"
#include "fixtures/WaitUntil.h"
#include "release/publication_record.h"
#include "release/site_path.h"
#include "release/site_work_folder.h"
#include "updater/ChildProcess.h"
#include "updater/model/json/versions.h"
#include "updater/package/md5.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvid::release::test;
using korvid::release::FileMove;
using korvid::release::PublicationStopped;
using korvid::release::ReleaseFolder;
using korvid::release::SitePublication;
using korvid::release::SiteWorkFolder;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The run's own move, but the one numbered `failAt` (from 0) fails as a full disk would.
FileMove failingMove(std::size_t failAt) {
    // The count sits behind a shared pointer because the callable may be copied on its way into
    // the publication: each copy then numbers the same moves, and the lambda needs no `mutable`.
    auto count = std::make_shared<std::size_t>(0);
    return [count, failAt](const fs::path& from, const fs::path& to) {
        // The count goes up on the failing call too, so just one call throws: with `failAt` 1 the
        // first call moves its file, the second throws and a third would move again.
        if ((*count)++ == failAt) {
            throw std::runtime_error("No space left on the device");
        }
        korvid::release::renameSynced(from, to);
    };
}

// The run's own move, but the one numbered `failAt` renames and then fails to flush.
FileMove unflushedMove(std::size_t failAt) {
    auto count = std::make_shared<std::size_t>(0);
    return [count, failAt](const fs::path& from, const fs::path& to) {
        // The rename comes before the throw, so the file is already at its target when the caller
        // hears of the failure. For the same `failAt`, this mover therefore leaves one more file
        // in the site than `failingMove` does.
        fs::rename(from, to);
        if ((*count)++ == failAt) {
            throw std::runtime_error("Cannot flush " + to.parent_path().string() + ": Input/output error");
        }
        korvid::release::syncPath(to.parent_path());
    };
}

// The run's own move, the process killed once `after` moves are done (0: before the first).
FileMove killingMove(std::size_t after) {
    auto count = std::make_shared<std::size_t>(0);
    return [count, after](const fs::path& from, const fs::path& to) {
        // Matters for `after` 0 alone: the first call finds the count at 0 and dies with nothing
        // renamed. For a higher number the check below has ended the process before a call could
        // arrive with the count equal to it.
        if (*count == after) {
            std::raise(SIGKILL);
        }
        korvid::release::renameSynced(from, to);
        // Counted after the rename and its flush, so with `after` 2 the second file is in place
        // when the signal comes. SIGKILL cannot be caught: no destructor or handler of the run
        // gets to tidy up, unlike after a thrown error.
        if (++*count == after) {
            std::raise(SIGKILL);
        }
    };
}

class StoppedRun : public ReleaseTool {
protected:
    // What every user's updater and plug-in read from the site, which must hold together: each
    // record's package there with its digest, the update document naming a build the versions
    // document holds, and no file besides (but a package of a stopped run, which nothing names).
    // Returns the builds of the records.
    std::vector<int> wholePublishedBuilds(bool stoppedPackageAllowed = false) const {
        const auto versions =
            updater::Versions::fromJson(korvid::release::readJsonFile(site() / "Korvid/versions.json"));
        // Starts with the two documents and gains one package per record, so the comparison at the
        // end finds both a missing file and a stray one.
        std::set<std::string> expectedFiles = {"Korvid/versions.json", "Korvid/current.json"};
        std::vector<int> builds;
        for (const auto& record : versions.versions) {
            const auto package = korvid::release::sitePathOf(*record.link);
            EXPECT_EQ(updater::md5HexOfFile(site() / package), record.md5->package) << package;
            expectedFiles.insert(package.generic_string());
            // Kept in the order of the document; the callers compare with lists such as {10, 11},
            // so the order of the records is checked too.
            builds.push_back(*record.version->buildNumber);
        }
        const int announced = korvid::release::readJsonFile(site() / "Korvid/current.json")["buildNumber"];
        EXPECT_NE(std::find(builds.begin(), builds.end(), announced), builds.end()) << "announces build " << announced;
        std::set<std::string> files;
        for (const auto& [name, bytes] : contentsOf(site())) {
            // A stopped run's record, in its work folder, is no file of the publication.
            if (bytes != "<folder>" && !name.starts_with(".korvid-release.")) {
                files.insert(name);
            }
        }
        // Taken out of both sets, so the package may be there or not. If a record names it, its
        // digest has still been checked in the loop above.
        if (stoppedPackageAllowed) {
            files.erase("Korvid/Korvid-1.0.5-11.zip");
            expectedFiles.erase("Korvid/Korvid-1.0.5-11.zip");
        }
        EXPECT_EQ(files, expectedFiles);
        return builds;
    }

    int announcedBuild() const { return korvid::release::readJsonFile(site() / "Korvid/current.json")["buildNumber"]; }

    // A run of `folder` stopped by a failing move, with files in the site.
    void stopAt(const ReleaseFolder& folder, std::size_t failAt) const {
        // The callers pass 1, which leaves the package alone in the site, or 2, which leaves the
        // package and the versions document.
        EXPECT_THROW(
            SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt}, failingMove(failAt)).publish(),
            PublicationStopped);
    }

    void expectNothingOfTheToolLeft() const { EXPECT_THAT(toolFilesAt(site()), IsEmpty()); }

    // The record a stopped run left in its work folder in the site.
    fs::path leftRecord() const {
        // Constructing a `SiteWorkFolder` takes hold of the site, so it is a temporary that ends
        // with this statement; kept longer, it would have the next run refused. No left folder, or
        // more than one, gives an empty path.
        const auto left = SiteWorkFolder(site()).leftFolders();
        return left.size() == 1 ? SiteWorkFolder::recordIn(left[0]) : fs::path();
    }

    std::string arguments(const ReleaseFolder& folder) const {
        return "publish " + folder.path().string() + " " + site().string();
    }
};

struct FailedMove {
    std::string name;
    // A plain function and not a ready mover, so each test makes its own with the count at 0.
    FileMove (*failing)(std::size_t at);
    // Counted from 0 in the order of the moves: 0 is the package, 1 the versions document, 2 the
    // update document.
    std::size_t failAt;
    // Relative to the site.
    std::vector<std::string> moved;
    // What the stopped run says the next one does; what that one says it did.
    std::string nextRun;
    std::string settled;
};

class StoppedRunFailure : public StoppedRun, public ::testing::WithParamInterface<FailedMove> {};

// A move that fails (a full disk), or whose rename is done but not its flush: the run names what
// it moved, says what the next run does, and the next run through the program does that.
TEST_P(StoppedRunFailure, NamesWhatItMovedAndTheNextRunSettlesIt) {
    publish(releaseOf(10));
    const auto before = contentsOf(site());
    const auto folder = releaseOf(11);
    std::vector<std::string> moved;
    try {
        SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt},
                        GetParam().failing(GetParam().failAt))
            .publish();
        FAIL() << "published";
    } catch (const PublicationStopped& stopped) {
        for (const auto& file : stopped.moved) {
            moved.push_back(file.lexically_relative(site()).generic_string());
        }
        EXPECT_THAT(stopped.nextRun, HasSubstr(GetParam().nextRun));
        EXPECT_THAT(stopped.nextRun, HasSubstr(leftRecord().string())) << "the record is named";
        EXPECT_THAT(stopped.nextRun, Not(HasSubstr("KORVID_BUILD_NUMBER")));
    } catch (const std::exception& error) {
        // The unflushed mover's message lacks this text, and its file is in the site when it
        // throws, so its failures pass only as `PublicationStopped`. Whatever ends up here must
        // have left the site's contents as they were.
        EXPECT_THAT(error.what(), HasSubstr("No space left on the device"));
        EXPECT_EQ(contentsOf(site()), before) << "written before the first move";
        expectNothingOfTheToolLeft();
    }
    EXPECT_EQ(moved, GetParam().moved);
    // The update document moves last, so 11 is announced only where all three files arrived; of
    // the cases, that is the flush that fails at index 2.
    EXPECT_EQ(announcedBuild(), GetParam().moved.size() == 3 ? 11 : 10) << "announced before its files are there";
    wholePublishedBuilds(true);

    const auto [status, said] = runTool(arguments(folder));
    ASSERT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr(GetParam().settled));
    EXPECT_THAT(said, HasSubstr("Upload, in this order"));
    // Strict this time: the package of 11 must be there and have its record, even where the run
    // first removed it as undone.
    EXPECT_EQ(wholePublishedBuilds(), (std::vector<int>{10, 11}));
    EXPECT_EQ(announcedBuild(), 11);
    expectNothingOfTheToolLeft();
}

// What decides between these texts is whether a published document names the package. With the
// package alone in the site it is removed; once the versions document is in, taking the package
// away would break a published link, so the outstanding update document is moved instead.
const std::string kUndone = "Undid the publication of build 11 (1.0.5+11) that a stopped run left: removed "
                            "Korvid/Korvid-1.0.5-11.zip, which no published document names";
const std::string kFinished = "Finished the publication of build 11 (1.0.5+11) that a stopped run left: moved "
                              "Korvid/current.json into the site";
const std::string kWillUndo = "No published document names Korvid/Korvid-1.0.5-11.zip, so no user is offered "
                              "anything new. The next run into this site undoes this publication";
const std::string kWillFinish = "No user is offered build 11 (1.0.5+11) yet: the versions document lists it, the "
                                "update document does not announce it. The next run into this site finishes this "
                                "publication";

// Traced for index 1: `failingMove` lets the package in and throws at the versions document, so
// one file is listed and the next run undoes it. `unflushedMove` has renamed the versions document
// as well, so two are listed and the next run finishes, as when the update document's own move
// fails. GoogleTest makes the names part of the test names, so they must differ and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedRunFailure,
    ::testing::Values(
        FailedMove{"ThePackagesMove", failingMove, 0, {}, "", "Published build 11"},
        FailedMove{"TheVersionsDocumentsMove", failingMove, 1, {"Korvid/Korvid-1.0.5-11.zip"}, kWillUndo, kUndone},
        FailedMove{"TheUpdateDocumentsMove",
                   failingMove,
                   2,
                   {"Korvid/Korvid-1.0.5-11.zip", "Korvid/versions.json"},
                   kWillFinish,
                   kFinished},
        FailedMove{"ThePackagesFlush", unflushedMove, 0, {"Korvid/Korvid-1.0.5-11.zip"}, kWillUndo, kUndone},
        FailedMove{"TheVersionsDocumentsFlush",
                   unflushedMove,
                   1,
                   {"Korvid/Korvid-1.0.5-11.zip", "Korvid/versions.json"},
                   kWillFinish,
                   kFinished},
        FailedMove{"TheLastFlush",
                   unflushedMove,
                   2,
                   {"Korvid/Korvid-1.0.5-11.zip", "Korvid/versions.json", "Korvid/current.json"},
                   "Every file of build 11 (1.0.5+11) is in place, but the last move may not have reached the disk",
                   "A run that published build 11 (1.0.5+11) stopped after its last move: its publication is whole"}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoppedRun, AFirstPublicationThatFailsBeforeItsFirstMoveLeavesNoFolderBehind) {
    // Nothing is published beforehand, so the run has to make the site's folders itself and take
    // them away again when its first move fails.
    const auto folder = releaseOf(10);
    EXPECT_THROW(SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt}, failingMove(0)).publish(),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(site())) << "the folders made for the files stayed";
    expectNothingOfTheToolLeft();
}

struct KilledRun {
    std::string name;
    std::size_t killedAfter;
    int announcedAfterTheKill;
    // Either 11, the stopped build again, or 12, to show that a newer build does not skip the
    // settling of the older one.
    int rerunBuild;
    std::string settled;
    std::vector<int> published;
};

class StoppedRunKill : public StoppedRun, public ::testing::WithParamInterface<KilledRun> {};

TEST_P(StoppedRunKill, LeavesTheSiteWholeAndTheNextRunSettlesIt) {
    publish(releaseOf(10));
    const auto folder = releaseOf(11);
    {
        // SIGKILL would end the test program itself, so the run goes into a child process, whose
        // wait status then tells how it ended.
        updater::test::ChildProcess run([&] {
            SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt},
                            killingMove(GetParam().killedAfter))
                .publish();
            return std::string("ran to its end");
        });
        const int status = run.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << run.output();
    }
    EXPECT_EQ(announcedBuild(), GetParam().announcedAfterTheKill);
    wholePublishedBuilds(true);

    const auto rerun = GetParam().rerunBuild == 11 ? folder : releaseOf(GetParam().rerunBuild);
    const auto [status, said] = runTool(arguments(rerun));
    EXPECT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr(GetParam().settled));
    EXPECT_THAT(said, HasSubstr("Published build " + std::to_string(GetParam().rerunBuild)));
    EXPECT_EQ(wholePublishedBuilds(), GetParam().published);
    EXPECT_EQ(announcedBuild(), GetParam().rerunBuild);
    expectNothingOfTheToolLeft();
}

// Two pairs of cases differ only in the build run next. Killed after the package, 11 is undone, so
// 12 afterwards gives {10, 12}. Killed after the versions document, 11 is finished first and keeps
// its record, giving {10, 11, 12}.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedRunKill,
    ::testing::Values(
        KilledRun{"BeforeItsFirstMove",
                  0,
                  10,
                  11,
                  "A run that was to publish build 11 (1.0.5+11) stopped with none of its files in the site",
                  {10, 11}},
        KilledRun{"AfterThePackage", 1, 10, 11, "Undid the publication of build 11 (1.0.5+11)", {10, 11}},
        KilledRun{
            "AfterThePackageThenANewerBuild", 1, 10, 12, "Undid the publication of build 11 (1.0.5+11)", {10, 12}},
        KilledRun{"AfterTheVersionsDocument", 2, 10, 11, "Finished the publication of build 11 (1.0.5+11)", {10, 11}},
        KilledRun{"AfterTheVersionsDocumentThenANewerBuild",
                  2,
                  10,
                  12,
                  "Finished the publication of build 11 (1.0.5+11)",
                  {10, 11, 12}},
        KilledRun{"AfterItsLastMove",
                  3,
                  11,
                  11,
                  "A run that published build 11 (1.0.5+11) stopped after its last move: its publication is whole",
                  {10, 11}}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoppedRun, ARunWhileAnotherHoldsTheSiteSaysSoAndWritesNothing) {
    publish(releaseOf(10));
    const auto folder = releaseOf(11);
    const auto before = contentsOf(site());
    {
        // Held in this process, so the program started below meets a live holder; the end of the
        // scope lets go of the site before the second half.
        const SiteWorkFolder held(site());
        const auto [status, said] = runTool(arguments(folder));
        EXPECT_EQ(status, 1) << said;
        EXPECT_THAT(said, HasSubstr("Another run of the release tool is publishing into"));
        EXPECT_THAT(said, HasSubstr("Nothing was written."));
        EXPECT_EQ(contentsOf(site()), before);
    }
    // A run that died holding the lock blocks nobody.
    const auto held = root / "held";
    updater::test::ChildProcess holder([&] {
        const SiteWorkFolder lock(site());
        // Written after the hold is taken, so once the test sees this file the child has the site;
        // killed sooner, it might have died holding nothing.
        writeFile(held, "");
        ::pause();
        return std::string();
    });
    ASSERT_TRUE(korvid::test::waitUntil([&] { return fs::exists(held); }, std::chrono::seconds(30)));
    holder.signal(SIGKILL);
    // Waits for the child to be gone, since a run started before that could still find the site
    // held.
    holder.wait();
    const auto [status, said] = runTool(arguments(folder));
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(wholePublishedBuilds(), (std::vector<int>{10, 11}));
}

TEST_F(StoppedRun, TwoRunsAtOnceLoseNoRecordAndEachSaysWhatItDid) {
    publish(releaseOf(10));
    const auto eleven = releaseOf(11);
    const auto twelve = releaseOf(12);
    // Both programs are started before either is waited for, so they may overlap. How they
    // interleave is left open: one may be refused, or both may publish one after the other.
    std::FILE* first = startTool(arguments(eleven));
    std::FILE* second = startTool(arguments(twelve));
    const std::vector<std::pair<int, std::string>> runs = {finishTool(first), finishTool(second)};
    std::vector<int> published = {10};
    for (std::size_t at = 0; at < runs.size(); ++at) {
        const auto& [status, said] = runs[at];
        if (status == 0) {
            EXPECT_THAT(said, HasSubstr("Published build " + std::to_string(11 + at)));
            published.push_back(static_cast<int>(11 + at));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_THAT(said, HasSubstr("Nothing was written.")) << said;
        }
    }
    // Build 10 counts as one, so this asks that at least one of the two runs got through.
    EXPECT_GE(published.size(), 2u) << runs[0].second << runs[1].second;
    // The list was filled by build number, so when both runs succeed the versions document must
    // name 10, 11, 12 in that order, even if 12 was published before 11.
    EXPECT_EQ(wholePublishedBuilds(), published);
    expectNothingOfTheToolLeft();
}

TEST_F(StoppedRun, TheNextRunRemovesWhatKilledRunsAndAnEarlierVersionLeft) {
    publish(releaseOf(10));
    const auto earlier = root / ".site.korvid-release";
    writeFile(earlier / "lock", "");
    writeFile(earlier / ".scratch.0123456789abcdef/package.zip", "PK\x03\x04 cut short");
    // The prefix followed by 16 hexadecimal digits marks a work folder. No record lies in this
    // one, so the run has nothing to finish or undo and just removes it.
    const auto inTheSite = site() / ".korvid-release.fedcba9876543210";
    writeFile(inTheSite / "package.zip", "PK\x03\x04 cut short");
    // Shares the prefix, but `notes` is no such suffix: a folder must not be deleted for its
    // prefix alone.
    writeFile(site() / ".korvid-release.notes/kept.txt", "not a work folder");

    const auto [status, said] = runTool(arguments(releaseOf(11)));
    EXPECT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr("Removed " + earlier.string() +
                                ", where an earlier version of the release tool kept its lock beside the site folder"));
    EXPECT_THAT(said, HasSubstr("Removed " + inTheSite.string() + ", the work folder of a stopped run"));
    EXPECT_FALSE(fs::exists(inTheSite));
    EXPECT_TRUE(fs::exists(site() / ".korvid-release.notes/kept.txt"));
    expectNothingOfTheToolLeft();
}

// An earlier version of the tool kept the record beside the site; a run it left stopped is settled.
TEST_F(StoppedRun, ARecordAnEarlierVersionLeftBesideTheSiteIsSettled) {
    publish(releaseOf(10));
    const auto folder = releaseOf(11);
    stopAt(folder, 2);
    const auto record = leftRecord();
    const auto earlier = root / ".site.korvid-release";
    fs::create_directories(earlier);
    fs::rename(record, earlier / "run.json");
    // The rest of the work folder goes as well, so the record beside the site is the only one the
    // run can settle from. `leftRecord` had to be asked before the rename, while the record was
    // still in its place.
    fs::remove_all(record.parent_path());

    const auto [status, said] = runTool(arguments(folder));
    EXPECT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr("Finished the publication of build 11 (1.0.5+11) that a stopped run left"));
    EXPECT_THAT(said, HasSubstr("Removed " + earlier.string()));
    EXPECT_EQ(wholePublishedBuilds(), (std::vector<int>{10, 11}));
    EXPECT_EQ(announcedBuild(), 11);
    expectNothingOfTheToolLeft();
}

TEST_F(StoppedRun, APackageTheVersionsDocumentNamesSinceIsNotUndone) {
    publish(releaseOf(10));
    const auto folder = releaseOf(11);
    stopAt(folder, 1);
    // Named by hand after the stop, as a maintainer mending the site might.
    auto document = korvid::release::readJsonFile(site() / "Korvid/versions.json");
    // Copies the record of build 10 and changes only the number and the link. The link is what
    // makes the document name the package, and removing that file now would leave users a record
    // without its package.
    document["versions"].push_back(document["versions"][0]);
    document["versions"][1]["version"]["buildNumber"] = 11;
    document["versions"][1]["link"] = "https://updates.example.org/Korvid/Korvid-1.0.5-11.zip";
    writeFile(site() / "Korvid/versions.json", document.dump());
    const auto before = contentsOf(site());
    try {
        SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt}).publish();
        FAIL() << "published";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("left Korvid/Korvid-1.0.5-11.zip, and Korvid/versions.json names it"));
    }
    EXPECT_EQ(contentsOf(site()), before);
}

// A record beside the site is read as input: one that names a file outside the site, or does
// not hold together, is never acted on.
struct UnreadableRecord {
    std::string name;
    // Alters the parsed record in place, or replaces it by a string; `outside` is a file that
    // exists outside the site.
    std::function<void(nlohmann::json& record, const fs::path& outside)> spoil;
    std::string reason;
};

class StoppedRunRecord : public StoppedRun, public ::testing::WithParamInterface<UnreadableRecord> {};

TEST_P(StoppedRunRecord, IsRefusedAndNothingIsTouched) {
    publish(releaseOf(10));
    const auto folder = releaseOf(11);
    // A record as a run killed after its package's move leaves it, which the next run undoes by
    // removing the package it names.
    stopAt(folder, 1);
    const auto recordFile = leftRecord();
    auto record = korvid::release::readJsonFile(recordFile);
    const auto outside = root / "outside.zip";
    // A byte-for-byte copy of the package, so a digest check alone would not protect it: the path
    // has to be what the run refuses.
    fs::copy_file(site() / "Korvid/Korvid-1.0.5-11.zip", outside);
    GetParam().spoil(record, outside);
    // A record replaced by a JSON string is written raw. `dump()` would quote and escape it, and
    // the file would be valid JSON again instead of text that breaks off.
    writeFile(recordFile, record.is_string() ? record.get<std::string>() : record.dump());
    const auto siteBefore = contentsOf(site());
    const auto recordBefore = korvid::release::readFileBytes(recordFile);

    try {
        SitePublication(folder, {site(), std::nullopt, std::nullopt, std::nullopt}).publish();
        FAIL() << "published";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("The record of a stopped run, " + recordFile.string() + ", does not read"));
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
    EXPECT_EQ(contentsOf(site()), siteBefore);
    EXPECT_TRUE(fs::exists(outside));
    // The record stays as it was found, neither removed nor rewritten, so the stop is not
    // forgotten.
    EXPECT_EQ(korvid::release::readFileBytes(recordFile), recordBefore);
}

// Apart from the first, the cases change one field and leave the rest as the stopped run wrote it.
// `../outside.zip` leads from the site to the copy made above, so a run that followed it would
// remove an existing file; the text with build 99 is refused although it is good JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedRunRecord,
    ::testing::Values(
        UnreadableRecord{"CutShort", [](nlohmann::json& record, const fs::path&) { record = "{\"buildNumber\": 11"; },
                         "parse_error"},
        UnreadableRecord{"APackageAboveTheSite",
                         [](nlohmann::json& record, const fs::path&) { record["package"]["path"] = "../outside.zip"; },
                         "\"../outside.zip\" is no file in the site"},
        UnreadableRecord{
            "APackageAtAnAbsolutePath",
            [](nlohmann::json& record, const fs::path& outside) { record["package"]["path"] = outside.string(); },
            "is no file in the site"},
        UnreadableRecord{"ADigestThatIsNone",
                         [](nlohmann::json& record, const fs::path&) { record["versions"]["md5"] = "../x"; },
                         "is no file in the site with an MD5 digest"},
        UnreadableRecord{
            "AnUpdateDocumentThatIsNotTheOneItNames",
            [](nlohmann::json& record, const fs::path&) { record["update"]["text"] = "{\"buildNumber\": 99}"; },
            "its update document is not the one it names"},
        UnreadableRecord{
            "OneFileNamedTwice",
            [](nlohmann::json& record, const fs::path&) { record["update"]["path"] = record["versions"]["path"]; },
            "it names one file twice"}),
    [](const auto& info) { return info.param.name; });

} // namespace
