// The release tool on small plug-in folders of its own: the two-system folder it lays out, the
// package and documents it publishes as the updater reads them, and every refusal, which leaves
// what was there as it was.
#include "ReleaseToolFixture.h"
#include "updater/ChildProcess.h"
#include "updater/LoopbackServer.h"
#include "updater/model/json/versions.h"
#include "updater/network/curl_http_client.h"
#include "updater/package/md5.h"
#include "updater/package/zip_archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvid::release::test;
using korvid::release::PublicationRequest;
using korvid::release::ReleaseFolder;
using korvid::release::SitePublication;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Checks the layout through contentsOf, which lists folders as well as files under their relative
// paths. The second half lays the same build out again into the same place, so it covers replacing
// a folder as well as creating one.
TEST_F(ReleaseTool, LaysOutEveryFileOfBothSystemsIntoOneFolder) {
    const auto folder = releaseOf(11);
    const auto files = contentsOf(folder.path());
    for (const char* expected : {"lin_x64/Korvid.xpl", "win_x64/Korvid.xpl", "updater/linux/korvid_updater",
                                 "updater/windows/korvid_updater.exe", "presets/Cinematic.kvd.json",
                                 "licenses/fonts-roboto/copyright", "version.json", "updater.json"}) {
        EXPECT_TRUE(files.contains(expected)) << expected;
    }
    // The fixture writes the system's name and the build into each binary, so the text tells which
    // tree a file came from. A layout that swapped the two binaries would pass the name check
    // above and fail here.
    EXPECT_EQ(files.at("win_x64/Korvid.xpl"), "windows binary of build 11");
    EXPECT_EQ(folder.buildNumber(), 11);
    // Laid out again over the first: the folder holds the new one whole, nothing else beside it.
    writeFile(root / "release/11/Korvid/stale.txt", "from before");
    // releaseOf derives the target from the build number, so this second call writes to
    // release/11/Korvid again, where the stale file now lies.
    releaseOf(11);
    EXPECT_FALSE(fs::exists(root / "release/11/Korvid/stale.txt"));
    // Counted from the parent folder, the list holds the same entries plus one for Korvid itself,
    // hence the 1. A working folder left beside Korvid would raise the count further.
    EXPECT_EQ(contentsOf(root / "release/11").size(), files.size() + 1);
}

// One way to spoil the input of a layout. The name becomes the last part of the test's name, so it
// must be unique in its table and made of letters, digits or underscores.
struct LayoutRefusal {
    std::string name;
    // Runs after both system folders are complete and before they are laid out, so a row's change
    // is the one thing wrong with them.
    std::function<void(const fs::path& linuxFolder, const fs::path& windowsFolder)> spoil;
    // A part of the error's text, not the whole: several messages also hold the path of the case's
    // random temporary folder.
    std::string message;
};

// ReleaseTool is a ::testing::Test already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ReleaseToolLayout : public ReleaseTool, public ::testing::WithParamInterface<LayoutRefusal> {};

// Lays a spoiled build 11 out over a good build 10. The target is build 10's own folder, so a
// refusal that came after the old folder was removed or partly overwritten would show as a
// difference from the first listing.
TEST_P(ReleaseToolLayout, RefusesAndLeavesTheFolderAsItWas) {
    const auto before = releaseOf(10);
    const auto laidOut = contentsOf(before.path());
    // systemFolder writes into the same two source folders that build 10 came from, so they now
    // hold build 11. The folder laid out for build 10 lies elsewhere and keeps its bytes.
    const auto linuxFolder = systemFolder("linux", 11);
    const auto windowsFolder = systemFolder("windows", 11);
    GetParam().spoil(linuxFolder, windowsFolder);
    try {
        ReleaseFolder::layOut(linuxFolder, windowsFolder, before.path());
        // FAIL records the failure and returns from the test. It throws nothing by default, so the
        // catch below does not take it for a refusal.
        FAIL() << "laid out";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
    EXPECT_EQ(contentsOf(before.path()), laidOut);
    // Looks one level higher than the check before it, because a scratch folder beside Korvid
    // would not appear in Korvid's own listing.
    EXPECT_EQ(contentsOf(before.path().parent_path()).size(), laidOut.size() + 1) << "a scratch folder stayed";
}

// Each row breaks one thing and leaves the rest valid, so the expected text points at that cause.
// In TreesOfTwoBuilds the Linux folder keeps build 11 and the Windows version file is rewritten
// for 12, and the message must name both. A new file that the two trees share needs a row of its
// own if a difference in it must be refused. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolLayout,
    ::testing::Values(
        LayoutRefusal{"WindowsTreeMissing", [](const fs::path&, const fs::path& w) { fs::remove_all(w); },
                      "No plug-in folder at"},
        LayoutRefusal{"WindowsBinaryMissing",
                      [](const fs::path&, const fs::path& w) { fs::remove(w / "win_x64/Korvid.xpl"); },
                      "has no win_x64/Korvid.xpl: build the Windows tree first"},
        LayoutRefusal{"LinuxUpdaterMissing",
                      [](const fs::path& l, const fs::path&) { fs::remove(l / "updater/linux/korvid_updater"); },
                      "has no updater/linux/korvid_updater: build the Linux tree first"},
        LayoutRefusal{"TreesOfTwoBuilds",
                      [](const fs::path&, const fs::path& w) { writeFile(w / "version.json", versionFile(12)); },
                      "The Linux tree holds build 11 (1.0.5+11), the Windows tree build 12 (1.0.5+12)"},
        LayoutRefusal{"APresetThatDiffers",
                      [](const fs::path&, const fs::path& w) { writeFile(w / "presets/Cinematic.kvd.json", "[]"); },
                      "The Linux and the Windows folder differ in presets/Cinematic.kvd.json"},
        LayoutRefusal{"ANoticeThatDiffers",
                      [](const fs::path&, const fs::path& w) { writeFile(w / "licenses/fonts-roboto/copyright", "MIT"); },
                      "The Linux and the Windows folder differ in licenses/fonts-roboto/copyright"},
        LayoutRefusal{"UpdaterSettingsThatDiffer",
                      [](const fs::path&, const fs::path& w) { writeFile(w / "updater.json", "{}"); },
                      "The Linux and the Windows folder differ in updater.json"},
        LayoutRefusal{"AVersionFileThatDoesNotRead",
                      [](const fs::path& l, const fs::path&) { writeFile(l / "version.json", "{\"buildNumber\": "); },
                      "version.json does not name a build"}),
    [](const auto& info) { return info.param.name; });

// Each tree indexes the libraries of its own binaries; the release's index lists both trees'.
TEST_F(ReleaseTool, IndexesTheLicencesOfBothSystemsEachOnce) {
    const auto folder = releaseOf(11);
    // Both source indexes hold the heading and the Roboto row, and each adds one row of its own:
    // three lines and three lines become four. Comparing the whole text fixes the order of the
    // rows too, not just their presence.
    EXPECT_EQ(korvid::release::readFileBytes(folder.path() / "licenses/index.txt"),
              std::string(kIndexHeading) + "Roboto\t2\tApache-2.0\tfonts-roboto/copyright\n" +
                  "linux-only\t1\tMIT\tlinux-only/copyright\n" + "windows-only\t1\tMIT\twindows-only/copyright\n");
}

// Test folders whose trees serve loopback ports of their own take one system's settings.
TEST_F(ReleaseTool, TakesOneSystemsUpdaterSettingsWhenAskedTo) {
    const auto linuxFolder = systemFolder("linux", 11);
    const auto windowsFolder = systemFolder("windows", 11);
    // Makes the two settings files differ, which the UpdaterSettingsThatDiffer row above shows to
    // be refused when no choice is passed. That the layouts below succeed therefore depends on the
    // settings argument.
    writeFile(windowsFolder / "updater.json", R"({"versionsInfoLink": "https://127.0.0.1:2/Korvid/versions.json"})");
    // Both rounds lay out into the same folder, so the second also shows that the Windows settings
    // replace the Linux ones left by the first.
    for (const auto settings : {ReleaseFolder::UpdaterSettings::linux, ReleaseFolder::UpdaterSettings::windows}) {
        const auto folder = ReleaseFolder::layOut(linuxFolder, windowsFolder, root / "release/Korvid", settings);
        const auto& taken = settings == ReleaseFolder::UpdaterSettings::linux ? linuxFolder : windowsFolder;
        EXPECT_EQ(korvid::release::readFileBytes(folder.path() / "updater.json"),
                  korvid::release::readFileBytes(taken / "updater.json"));
    }
}

// Publishes into an empty site and reads the result back through the updater's own classes for
// documents and archives, so a format that only the release tool understands would fail here.
TEST_F(ReleaseTool, PublishesThePackageAndBothDocumentsAsTheUpdaterAndThePluginReadThem) {
    const auto folder = releaseOf(11);
    // The request's fields in order are the site, the versions document to build on, the change
    // log's text and the change log's link. The fixture fills an empty site in with its own.
    const auto published = publish(folder, {{}, std::nullopt, "Sharper grain.", std::nullopt});

    ASSERT_EQ(published.size(), 3u);
    // The package shares the folder and the https scheme of the versions address, not the http of
    // the update address. Its name takes the version with a hyphen for the plus sign: 1.0.5+11
    // gives Korvid-1.0.5-11.zip.
    const std::string packageAddress = "https://updates.example.org/Korvid/Korvid-1.0.5-11.zip";
    // The order of the list matters as well as its content: package, versions document, update
    // document. Each later file leads a reader to what the earlier ones hold, so the one that
    // announces the build comes last.
    EXPECT_EQ(published[0].file, site() / "Korvid/Korvid-1.0.5-11.zip");
    EXPECT_EQ(published[0].address, packageAddress);
    EXPECT_EQ(published[1].file, site() / "Korvid/versions.json");
    EXPECT_EQ(published[1].address, kVersionsAddress);
    EXPECT_EQ(published[2].file, site() / "Korvid/current.json");
    EXPECT_EQ(published[2].address, kUpdateAddress);
    EXPECT_EQ(contentsOf(site()).size(), 4u) << "the three files in their folder, nothing else";

    const auto versions = updater::Versions::fromJson(korvid::release::readJsonFile(published[1].file));
    ASSERT_EQ(versions.versions.size(), 1u);
    const auto& record = versions.versions[0];
    // Compares the whole version object with the folder's version.json, so a record that kept just
    // the build number would fail.
    EXPECT_EQ(record.version->toJson(), nlohmann::json::parse(versionFile(11)));
    EXPECT_EQ(record.link, packageAddress);
    EXPECT_EQ(record.changeLog, "Sharper grain.");
    // The package digest is taken over the zip file, the other two over the plug-in binaries'
    // bytes. The fixture gives the two binaries different texts, so exchanged digests would be
    // noticed.
    EXPECT_EQ(record.md5->package, updater::md5HexOfFile(published[0].file));
    EXPECT_EQ(record.md5->linux, updater::md5Hex("linux binary of build 11"));
    EXPECT_EQ(record.md5->windows, updater::md5Hex("windows binary of build 11"));
    EXPECT_EQ(korvid::release::readJsonFile(published[2].file)["buildNumber"], 11);

    // Every file of the folder under "Korvid/", the version file last, as the updater reads them.
    updater::ZipArchive archive(std::fopen(published[0].file.c_str(), "rb"));
    std::map<std::string, std::string> entries;
    for (const auto& entry : archive.entries()) {
        std::string bytes;
        archive.read(entry, [&](std::string_view chunk) { bytes += chunk; });
        // Takes the leading Korvid off and puts it back, so Korvid/version.json stays as it is,
        // while an entry such as other/x becomes Korvid/../other/x and matches nothing expected.
        entries["Korvid/" + fs::path(entry.name).lexically_relative("Korvid").generic_string()] = bytes;
        EXPECT_TRUE(entry.name.starts_with("Korvid/")) << entry.name;
    }
    // Asked of the archive's own list, since the map above sorts by name and no longer knows the
    // order in the package.
    EXPECT_EQ(archive.entries().back().name, "Korvid/version.json");
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : contentsOf(folder.path())) {
        // Folders are left out of the expectation, so the package must hold entries for files
        // alone; an entry for a folder would make the two maps differ.
        if (bytes != "<folder>") {
            expected["Korvid/" + name] = bytes;
        }
    }
    EXPECT_EQ(entries, expected);
}

// Octal text without a leading zero, so 0755 reads "755". The mask keeps the set-user, set-group
// and sticky bits, so a program that gained one would read "4755" or similar and not pass for 755.
std::string octal(fs::perms mode) {
    std::ostringstream text;
    text << std::oct << static_cast<unsigned>(mode & fs::perms::mask);
    return text.str();
}

// The modes, in octal, of a folder's files below it, folders left out.
std::map<std::string, std::string> fileModesOf(const fs::path& folder) {
    std::map<std::string, std::string> modes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            modes[entry.path().lexically_relative(folder).generic_string()] = octal(entry.status().permissions());
        }
    }
    return modes;
}

// A build machine's umask of 002 leaves the trees' files group-writable; what users get holds the
// programs 755 and every other file 644, in the folder and as unzip unpacks the package.
TEST_F(ReleaseTool, GivesProgramsAndFilesTheirModesWhateverTheUmask) {
    // Set before the first file is written, since the mask acts when a file is created: 0666
    // becomes 0664 and a folder's 0777 becomes 0775. It holds to the end of the test, through the
    // publication and unzip. Neither 755 nor 644 has the bit that 002 clears, so the expected
    // modes are possible under it.
    const UmaskForTheCase groupWritable(002);
    const auto linuxFolder = systemFolder("linux", 11);
    const auto windowsFolder = systemFolder("windows", 11);
    // Gives the four programs the first bytes of real ones, ELF for Linux and MZ for Windows, in
    // place of the fixture's plain text. The literal is split after \x7f because a hex escape
    // takes in all hex digits that follow, and the E of ELF is one.
    writeFile(linuxFolder / "lin_x64/Korvid.xpl", "\x7f" "ELF linux plug-in");
    writeFile(linuxFolder / "updater/linux/korvid_updater", "\x7f" "ELF linux updater");
    writeFile(windowsFolder / "win_x64/Korvid.xpl", "MZ windows plug-in");
    writeFile(windowsFolder / "updater/windows/korvid_updater.exe", "MZ windows updater");
    // Modes that neither copying nor masking turns into the expected ones. The preset's 0600 lacks
    // the read bits of 644, the settings' 0777 would become 755 if only the write bits were
    // cleared, and the plug-in binaries, created as 0664, have no execute bit to keep.
    fs::permissions(linuxFolder / "updater/linux/korvid_updater", static_cast<fs::perms>(0775));
    fs::permissions(linuxFolder / "presets/Cinematic.kvd.json", static_cast<fs::perms>(0600));
    fs::permissions(windowsFolder / "updater.json", static_cast<fs::perms>(0777));
    const auto folder = ReleaseFolder::layOut(linuxFolder, windowsFolder, root / "release/Korvid");

    std::map<std::string, std::string> expected;
    // Starts with 644 for each file found and then raises the four programs, so a file added to
    // the fixture later is expected to be 644 unless it is listed below.
    for (const auto& [name, bytes] : contentsOf(folder.path())) {
        if (bytes != "<folder>") {
            expected[name] = "644";
        }
    }
    for (const char* program : {"lin_x64/Korvid.xpl", "win_x64/Korvid.xpl", "updater/linux/korvid_updater",
                                "updater/windows/korvid_updater.exe"}) {
        // at() throws for a name that was not laid out, where operator[] would add it silently.
        expected.at(program) = "755";
    }
    EXPECT_EQ(fileModesOf(folder.path()), expected);
    // Folders have their own check because fileModesOf leaves them out. Under this umask a newly
    // made folder would be 775. The iterator starts below the laid-out folder and does not visit
    // that folder itself.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (entry.is_directory()) {
            EXPECT_EQ(octal(entry.status().permissions()), "755") << entry.path();
        }
    }

    // The package holds the same modes whatever its folder's files have.
    fs::permissions(folder.path() / "version.json", static_cast<fs::perms>(0666));
    // version.json is 666 in the folder at this point, yet it must unpack as 644 like the other
    // plain files, so the package cannot simply take the modes it finds.
    const auto published = publish(folder);
    const auto unpacked = root / "unpacked";
    const std::string unzip = "unzip -q " + published[0].file.string() + " -d " + unpacked.string();
    ASSERT_EQ(std::system(unzip.c_str()), 0) << unzip;
    // Compared with the same map as the folder was, so the folder and the package cannot drift
    // apart in their modes.
    EXPECT_EQ(fileModesOf(unpacked / "Korvid"), expected);
}

// Follows the list of records over three builds: 10 starts it, 11 extends the one in the site, and
// 12 extends it into a different site.
TEST_F(ReleaseTool, AddsTheNewBuildToThePublishedRecordsAndKeepsThemAsTheyWere) {
    // Publishing a link includes fetching it, as the change-log link cases further down show, so
    // something must answer. Plain http passes for this loopback server, while the table of
    // unreadable releases has it refused for another host.
    updater::test::LoopbackServer changeLogs;
    changeLogs.reply("/Korvid/10.txt", {200, "text/plain", "Build 10."});
    publish(releaseOf(10), {{}, std::nullopt, std::nullopt, changeLogs.url("/Korvid/10.txt")});
    // Read before the next publication, which writes the same file.
    const auto published10 = korvid::release::readJsonFile(site() / "Korvid/versions.json");
    // The versions document found in the site folder.
    publish(releaseOf(11));
    auto published11 = korvid::release::readJsonFile(site() / "Korvid/versions.json");
    ASSERT_EQ(published11["versions"].size(), 2u);
    // Compares the whole record, so its change-log link, digests and package link must all survive
    // the addition of build 11.
    EXPECT_EQ(published11["versions"][0], published10["versions"][0]);
    EXPECT_EQ(published11["versions"][1]["version"]["buildNumber"], 11);
    // With neither a text nor a link requested, the field is absent, not null or empty.
    EXPECT_FALSE(published11["versions"][1].contains("changeLog"));
    EXPECT_TRUE(fs::exists(site() / "Korvid/Korvid-1.0.5-10.zip")) << "the older package stays";

    // One given as an argument, into another site folder.
    const auto other = root / "other-site";
    // The other site is still empty, so the records of 10 and 11 can only come from the document
    // named in the request. With 12 added, the list holds three.
    const auto published = publish(releaseOf(12), {other, site() / "Korvid/versions.json", std::nullopt, std::nullopt});
    const auto document = korvid::release::readJsonFile(published[1].file);
    ASSERT_EQ(document["versions"].size(), 3u);
    EXPECT_EQ(document["versions"][2]["version"]["buildNumber"], 12);
    EXPECT_EQ(korvid::release::readJsonFile(other / "Korvid/current.json")["buildNumber"], 12);
}

// A site that holds build 10 and an attempt to publish `build` into it.
struct PublicationRefusal {
    std::string name;
    int build;
    // Replaces the site's versions document before the attempt. Empty means that the document
    // written for build 10 stays.
    std::string publishedDocument;
    std::string message;
};

// Shares the fixture's site and folders with the plain tests; each row still gets a temporary
// folder of its own, since the fixture is built anew for each test.
class ReleaseToolRefusal : public ReleaseTool, public ::testing::WithParamInterface<PublicationRefusal> {};

TEST_P(ReleaseToolRefusal, WritesNothing) {
    publish(releaseOf(10));
    if (!GetParam().publishedDocument.empty()) {
        writeFile(site() / "Korvid/versions.json", GetParam().publishedDocument);
    }
    // Taken after the row's document is in place, so that document counts as what must stay, even
    // where it cannot be parsed.
    const auto before = contentsOf(site());
    const auto folder = releaseOf(GetParam().build);
    try {
        publish(folder);
        FAIL() << "published";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
    EXPECT_EQ(contentsOf(site()), before);
}

// A record that reads well but has no digests and a link to no package, so it cannot match what
// publishing build 10 from this folder would write. It closes neither the list nor the document;
// the row with the cut-short document relies on that.
const std::string kRecordOf10 =
    R"({"version": {"version": "1.0.5+10", "major": 1, "minor": 0, "revision": 5, "buildNumber": 10}, "md5": null, "link": "x"})";

// The newest build is the highest number, not the last record: with 12 listed before 10, build 11
// is refused because of 12. Build 10 over a record of 10 from other files gets a message of its
// own, apart from that for an older build. Records are counted from 1 in messages, so the one
// after kRecordOf10 is "the 2.". A build number in quotes is refused, not converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolRefusal,
    ::testing::Values(
        PublicationRefusal{"TheNewestBuildFromOtherFiles", 10, R"({"versions": [)" + kRecordOf10 + "]}",
                           "Build 10 is the newest published build already (in "},
        PublicationRefusal{"AnOlderBuild", 9, "", "Build 9 is not above the newest published build 10"},
        PublicationRefusal{"AnOlderBuildThanALaterRecord", 11,
                           R"({"versions": [{"version": {"buildNumber": 12}}, )" + kRecordOf10 + "]}",
                           "Build 11 is not above the newest published build 12"},
        PublicationRefusal{"ADocumentCutShort", 11, R"({"versions": [)" + kRecordOf10,
                           "is no JSON document: [json.exception.parse_error"},
        PublicationRefusal{"ADocumentWithoutItsList", 11, R"({"version": []})", "has no \"versions\" list"},
        PublicationRefusal{"ABuildNumberAsText", 11, R"({"versions": [{"version": {"buildNumber": "10"}}]})",
                           "does not read as the updater reads it"},
        PublicationRefusal{"ARecordWithoutItsBuild", 11, R"({"versions": [)" + kRecordOf10 + R"(, {"link": "y"}]})",
                           "has a record without a build number (the 2. of its \"versions\")"}),
    [](const auto& info) { return info.param.name; });

// What the new build's request or folder, or the site, holds that no updater would read or the
// site cannot take: refused before anything goes into the site, naming the record or the file.
struct UnreadableRelease {
    std::string name;
    // Gets the site with build 10 in it, the laid-out but unpublished folder of build 11, and the
    // request for it. A row may change any of the three, even the site that the request names.
    std::function<void(const fs::path& site, const fs::path& release, PublicationRequest& request)> spoil;
    std::string message;
};

// Kept apart from ReleaseToolRefusal because its rows need a function that reaches the folder and
// the request, where the others get by with a number and a text.
class ReleaseToolUnreadable : public ReleaseTool, public ::testing::WithParamInterface<UnreadableRelease> {};

TEST_P(ReleaseToolUnreadable, RefusesNamingWhatAndWritesNothing) {
    publish(releaseOf(10), {{}, std::nullopt, "The first build.", std::nullopt});
    const auto folder = releaseOf(11);
    // The site is filled in here and not left to publish(), so that a row can replace it and the
    // checks below can look at the same folder.
    PublicationRequest request{site(), std::nullopt, std::nullopt, std::nullopt};
    GetParam().spoil(site(), folder.path(), request);
    // Uses the request's site, since one row publishes into another one, and runs after the row's
    // change so that the change itself does not count as something written.
    const auto before = contentsOf(request.site);
    try {
        publish(folder, request);
        FAIL() << "published";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
        // The message must be the tool's own sentence about the record or file, not the JSON
        // library's error passed on.
        EXPECT_THAT(error.what(), Not(HasSubstr("[json.exception")));
    }
    EXPECT_EQ(contentsOf(request.site), before);
    // Looks beside the site folder as well as in it, which the comparison before it does not.
    EXPECT_THAT(toolFilesAt(request.site), IsEmpty());
}

// A row's change to the request: `value` for `field`.
auto requesting(std::optional<std::string> PublicationRequest::*field, std::string value) {
    // Captures by value because the row runs long after this call has returned. The member pointer
    // lets one function serve both the change log's text and its link.
    return [field, value](const fs::path&, const fs::path&, PublicationRequest& request) { request.*field = value; };
}

// The limit of 4,194,304 bytes applies to the whole versions document: a change log of exactly
// that length is refused, because the record around it takes the document past the limit. The
// first row expects just "5,00", as the 5,000,000 bytes grow by a record whose exact size the test
// does not fix. The links fail for different reasons: no address at all, no host, and no HTTPS.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolUnreadable,
    ::testing::Values(
        UnreadableRelease{"AFiveMegabyteChangeLog",
                          requesting(&PublicationRequest::changeLog, std::string(5'000'000, 'x')),
                          "The record of build 11 would make the versions document 5,00"},
        UnreadableRelease{"AChangeLogJustPastTheCap",
                          requesting(&PublicationRequest::changeLog, std::string(updater::maxDocumentBytesRead, 'x')),
                          "bytes, above the 4,194,304 the updater reads"},
        UnreadableRelease{"AChangeLogLinkThatIsATextOfWords",
                          requesting(&PublicationRequest::changeLogLink, "see the forum"),
                          "The record of build 11 has a change-log link the updater refuses (\"see the forum\" "
                          "is not a valid link)"},
        UnreadableRelease{"AChangeLogLinkWithoutAHost",
                          requesting(&PublicationRequest::changeLogLink, "/Korvid/notes.txt"),
                          "(\"/Korvid/notes.txt\" is not a valid link)"},
        UnreadableRelease{"AChangeLogLinkOverPlainHttp",
                          requesting(&PublicationRequest::changeLogLink, "http://updates.example.org/Korvid/notes.txt"),
                          "does not use HTTPS"},
        UnreadableRelease{"AnEarlierRecordsChangeLogLink",
                          [](const fs::path& site, const fs::path&, PublicationRequest&) {
                              // Spoils a record that is already published. The new build's request
                              // is fine, and the refusal must still name build 10: the links of
                              // earlier records are checked too.
                              auto document = korvid::release::readJsonFile(site / "Korvid/versions.json");
                              document["versions"][0]["changeLogLink"] = "see the forum";
                              writeFile(site / "Korvid/versions.json", document.dump());
                          },
                          "The record of build 10 has a change-log link the updater refuses"},
        UnreadableRelease{"AChangeLogThatIsNotUtf8", requesting(&PublicationRequest::changeLog, "Caf\xe9 grain"),
                          "The change log is not UTF-8 text"},
        UnreadableRelease{"ALinkedFolderInTheReleaseFolder",
                          [](const fs::path&, const fs::path& release, PublicationRequest&) {
                              // The target lies beside the release folder, so following the link
                              // would bring in files from outside it.
                              writeFile(release.parent_path() / "elsewhere/more.kvd.json", "{}");
                              linkTo(release / "presets/more", release.parent_path() / "elsewhere");
                          },
                          "presets/more in the release folder"},
        UnreadableRelease{"ALinkedFileInTheReleaseFolder",
                          [](const fs::path&, const fs::path& release, PublicationRequest&) {
                              writeFile(release.parent_path() / "elsewhere.txt", "text");
                              linkTo(release / "readme.txt", release.parent_path() / "elsewhere.txt");
                          },
                          "readme.txt in the release folder"},
        UnreadableRelease{"AnEmptyFolderInTheReleaseFolder",
                          [](const fs::path&, const fs::path& release, PublicationRequest&) {
                              // The package holds entries for files alone, so an empty folder
                              // would vanish from it without a word; the release is refused
                              // instead.
                              fs::create_directories(release / "presets/empty");
                          },
                          "presets/empty in the release folder"},
        UnreadableRelease{"TheUpdateDocumentsPlaceTakenByAFolder",
                          [](const fs::path& site, const fs::path&, PublicationRequest&) {
                              fs::remove(site / "Korvid/current.json");
                              // Creates current.json itself as a folder, being a missing parent of
                              // "inside". The file had to be removed first, as no folder can be
                              // made below a plain file.
                              fs::create_directories(site / "Korvid/current.json/inside");
                          },
                          "current.json is not a plain file (a folder or a link)"},
        UnreadableRelease{"AFileWhereTheDocumentsFolderGoes",
                          [](const fs::path& site, const fs::path&, PublicationRequest& request) {
                              // The new site has no versions document, so the request points at
                              // the one with build 10. The case then differs from a good one only
                              // by the file in the way.
                              request.publishedVersions = site / "Korvid/versions.json";
                              request.site = site.parent_path() / "other-site";
                              // A plain file takes the name of the folder that the package and
                              // both documents would go into.
                              writeFile(request.site / "Korvid", "a file");
                          },
                          "Korvid is in the way of"}),
    [](const auto& info) { return info.param.name; });

// A folder handed over for publication is read by this constructor, without the layout step and
// its checks. It must therefore notice a missing system by itself.
TEST_F(ReleaseTool, RefusesAFolderOfOneSystem) {
    const auto linuxOnly = systemFolder("linux", 11);
    try {
        ReleaseFolder folder(linuxOnly);
        FAIL() << "read";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("has no win_x64/Korvid.xpl"));
    }
}

// Runs the built program, not the classes, and so covers the reading of its arguments, its exit
// status and the text a maintainer sees.
TEST_F(ReleaseTool, TheProgramSaysWhatItWroteAndWhereEachFileGoes) {
    const auto folder = releaseOf(11);
    // The folder stands where the command belongs, which is wrong usage and ends with 2. Had this
    // run published anyway, the next one would report an existing publication and not "Published
    // build 11".
    const auto [status, output] = runTool(folder.path().string() + " " + site().string() + " --change-log Notes");
    EXPECT_EQ(status, 2) << "no command given";
    const auto [published, said] =
        runTool("publish " + folder.path().string() + " " + site().string() + " --change-log Notes");
    ASSERT_EQ(published, 0) << said;
    EXPECT_THAT(said, HasSubstr("Published build 11 (1.0.5+11)"));
    EXPECT_THAT(said, HasSubstr("  " + (site() / "Korvid/versions.json").string() + "\n    -> " + kVersionsAddress));
    EXPECT_THAT(said, HasSubstr("  " + (site() / "Korvid/current.json").string() + "\n    -> " + kUpdateAddress));
    // Whoever uploads in the printed order never has a document online that links to a package not
    // yet there. A missing package name gives npos, which is not below the other position, so that
    // fails too.
    EXPECT_LT(said.find("Korvid-1.0.5-11.zip"), said.find("versions.json")) << "the package goes up first";

    const auto before = contentsOf(site());
    const auto [refused, why] = runTool("publish " + releaseOf(10).path().string() + " " + site().string());
    // A refusal ends with 1, apart from the 2 for wrong usage, so a calling script can tell them
    // apart.
    EXPECT_EQ(refused, 1);
    EXPECT_THAT(why, HasSubstr("Build 10 is not above the newest published build 11"));
    EXPECT_THAT(why, HasSubstr("Nothing was written."));
    EXPECT_EQ(contentsOf(site()), before);
}

// Run again with the same folder, as after a run whose last step failed: the build is published,
// and the maintainer learns what to upload, not to raise the build number.
TEST_F(ReleaseTool, TheProgramSaysABuildIsPublishedAlreadyWhenItIsWholeInTheSite) {
    const auto folder = releaseOf(11);
    const auto arguments = "publish " + folder.path().string() + " " + site().string() + " --change-log Notes";
    ASSERT_EQ(runTool(arguments).first, 0);
    const auto before = contentsOf(site());
    // The same arguments again. Build 11 is not above the newest published build 11, so this run
    // would be refused if the tool compared only numbers; 0 shows that it also compares the files.
    const auto [status, said] = runTool(arguments);
    EXPECT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr("holds the publication of build 11 (1.0.5+11) from the same files already: nothing "
                                "was written"));
    EXPECT_THAT(said, HasSubstr("  " + (site() / "Korvid/current.json").string() + "\n    -> " + kUpdateAddress));
    EXPECT_THAT(said, Not(HasSubstr("KORVID_BUILD_NUMBER")));
    EXPECT_EQ(contentsOf(site()), before);

    // Not whole: the update document announces the build before.
    writeFile(site() / "Korvid/current.json", R"({"buildNumber": 10})");
    // versions.json still lists build 11 as the newest, but current.json now names 10. The tool
    // refuses with 1 and does not rewrite the document that differs.
    const auto [refused, why] = runTool(arguments);
    EXPECT_EQ(refused, 1);
    EXPECT_THAT(why, HasSubstr("Build 11 is the newest published build already (in " +
                               (site() / "Korvid/versions.json").string() +
                               "), and this site does not hold its publication from these same files"));
}

// Paths as a maintainer types them, relative to the folder the tool runs in.
TEST_F(ReleaseTool, TheProgramPublishesIntoASiteGivenRelativeToItsFolder) {
    const auto folder = releaseOf(11);
    // Gives the folder as release/11/Korvid and the site as plain "site". The shell changes into
    // root before it starts the program, so KORVID_RELEASE_TOOL must not itself be relative to the
    // folder the test runs in.
    const auto [status, said] = runTool("publish " + folder.path().lexically_relative(root).string() + " site", root);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(korvid::release::readJsonFile(site() / "Korvid/current.json")["buildNumber"], 11);
    EXPECT_THAT(toolFilesAt(site()), IsEmpty());
}

// One state of the file given with --change-log-file. `make` gets a path at which nothing exists
// yet, and may leave it so.
struct ChangeLogFile {
    std::string name;
    std::function<void(const fs::path& file)> make;
    // The end of the message, directly after the file's path. The test compares the entire output,
    // so the wording must match to the last character.
    std::string problem;
};

class ReleaseToolChangeLogFile : public ReleaseTool, public ::testing::WithParamInterface<ChangeLogFile> {};

// One sentence that names the file and what is wrong, and nothing written.
TEST_P(ReleaseToolChangeLogFile, IsNamedWithWhatIsWrong) {
    const auto folder = releaseOf(11);
    const auto changeLog = root / "changes.txt";
    GetParam().make(changeLog);
    const auto arguments =
        "publish " + folder.path().string() + " " + site().string() + " --change-log-file " + changeLog.string();
    // Root reads every file: the unreadable one is read as nobody.
    updater::test::ChildProcess run([&] { return nlohmann::json(runTool(arguments)).dump(); },
                                    ::geteuid() == 0 ? std::optional<uid_t>(updater::test::nobody) : std::nullopt);
    // The tool runs inside a child process, so its exit status and output come back as a JSON pair
    // of number and text, which the next line takes apart. The output must be valid UTF-8 for
    // that, as dump() throws on other text.
    run.wait();
    const auto [status, said] = nlohmann::json::parse(run.output()).get<std::pair<int, std::string>>();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "korvid_release: The change-log file " + changeLog.string() + " " + GetParam().problem +
                        "\nNothing was written.\n");
    // Nothing was published before in this test, so the site folder must not exist at all, not
    // even empty.
    EXPECT_FALSE(fs::exists(site()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolChangeLogFile,
    ::testing::Values(ChangeLogFile{"Latin1Text", [](const fs::path& file) { writeFile(file, "Sch\xe4rfer"); },
                                    "is not UTF-8 text, the only text the updater shows: save it as UTF-8"},
                      ChangeLogFile{"AFolder", [](const fs::path& file) { fs::create_directories(file); },
                                    "is a folder: give the file that holds the change log"},
                      ChangeLogFile{"Unreadable",
                                    [](const fs::path& file) {
                                        // Written first and closed to reading afterwards; in the
                                        // other order an ordinary user could not write it.
                                        writeFile(file, "Sharper.");
                                        fs::permissions(file, fs::perms::none);
                                    },
                                    "cannot be read: Permission denied"},
                      ChangeLogFile{"Missing", [](const fs::path&) {}, "does not exist"}),
    [](const auto& info) { return info.param.name; });

// A change-log link as every user's updater fetches it, from a loopback server.
struct ChangeLogLink {
    std::string name;
    // Empty stands for an address where no server listens. Otherwise it is a path on the case's
    // loopback server.
    std::string path;
    // What the server answers, by path. A path without a reply gives 404, which the NotFound row
    // uses by leaving this empty.
    std::vector<std::pair<std::string, updater::test::Reply>> replies;
    // Empty where it publishes.
    std::string refusal;
};

// Each row has a server of its own, made in the test's body, so replies do not carry over between
// rows.
class ReleaseToolChangeLogLink : public ReleaseTool, public ::testing::WithParamInterface<ChangeLogLink> {};

TEST_P(ReleaseToolChangeLogLink, IsPublishedOnlyWhenItGivesAChangeLogTheUpdaterShows) {
    publish(releaseOf(10));
    const auto before = contentsOf(site());
    updater::test::LoopbackServer server;
    // The replies are in place before the tool starts, since it fetches the link while it runs.
    for (const auto& [path, reply] : GetParam().replies) {
        server.reply(path, reply);
    }
    // Nothing listens on port 1.
    const auto link =
        GetParam().path.empty() ? std::string("http://127.0.0.1:1/notes.txt") : server.url(GetParam().path);
    const auto [status, said] =
        runTool("publish " + releaseOf(11).path().string() + " " + site().string() + " --change-log-link " + link);
    if (GetParam().refusal.empty()) {
        ASSERT_EQ(status, 0) << said;
        const auto versions =
            updater::Versions::fromJson(korvid::release::readJsonFile(site() / "Korvid/versions.json"));
        // The record keeps the link as it was given. In the row with a redirect that is /old.txt,
        // not the /notes.txt it leads to.
        EXPECT_EQ(versions.versions.back().changeLogLink, link);
        // The fetched text is a check only and is not copied into the document.
        EXPECT_FALSE(versions.versions.back().changeLog);
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_THAT(said, HasSubstr("korvid_release: The record of build 11 has a change-log link"));
    EXPECT_THAT(said, HasSubstr(GetParam().refusal));
    EXPECT_THAT(said, HasSubstr("\nNothing was written.\n"));
    // Build 10 was published first, so this shows an existing publication left untouched, where
    // the change-log file cases start without a site.
    EXPECT_EQ(contentsOf(site()), before);
    EXPECT_THAT(toolFilesAt(site()), IsEmpty());
}

// A 302 answer with an empty body. The location may be a bare path, as the rows below use it,
// which leads back to the same server.
updater::test::Reply redirectTo(const std::string& location) {
    updater::test::Reply reply{302, "text/plain", ""};
    reply.location = location;
    return reply;
}

const std::string kFetchFailure = "that does not fetch as the updater fetches it, and one change log that fails fails "
                                  "every user's update: Request to ";

// A change log of 4,194,305 bytes, one above the limit, is refused by its own size, before any
// record is built around it. /loop redirects to itself and so never gives an answer. The JSON row
// has status 200 and still fails, because its type is not text. An empty last field marks the two
// rows that must publish.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolChangeLogLink,
    ::testing::Values(
        ChangeLogLink{
            "NothingListening", "", {}, kFetchFailure + "http://127.0.0.1:1/notes.txt failed: Couldn't connect"},
        ChangeLogLink{"NotFound", "/notes.txt", {}, "/notes.txt failed: HTTP status 404"},
        ChangeLogLink{"AboveTheUpdatersLimit",
                      "/notes.txt",
                      {{"/notes.txt", {200, "text/plain", std::string(updater::maxDocumentBytesRead + 1, 'x')}}},
                      "failed: the answer exceeds 4194304 bytes"},
        ChangeLogLink{"ARedirectLoop", "/loop", {{"/loop", redirectTo("/loop")}}, "/loop failed: too many redirects"},
        ChangeLogLink{"NotUtf8",
                      "/notes.txt",
                      {{"/notes.txt", {200, "text/plain", "Sch\xe4rfer"}}},
                      "/notes.txt, whose text is not UTF-8, the only text the updater shows"},
        ChangeLogLink{"AJsonAnswer",
                      "/notes.json",
                      {{"/notes.json", {200, "application/json", R"({"notes": "Sharper."})"}}},
                      "/notes.json, that gives no change log the updater shows, only a text answer with status 200 "
                      "being one: HTTP 200 (application/json)"},
        ChangeLogLink{"AGoodPage", "/notes.txt", {{"/notes.txt", {200, "text/plain", "Sharper grain."}}}, ""},
        ChangeLogLink{"AGoodPageAfterARedirect",
                      "/old.txt",
                      {{"/old.txt", redirectTo("/notes.txt")}, {"/notes.txt", {200, "text/plain", "Sharper grain."}}},
                      ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
