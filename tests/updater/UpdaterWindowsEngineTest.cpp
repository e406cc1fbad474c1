// The engine of the Windows build, under wine: the "windows" digest, UTF-16 paths, the replacing
// move and names that only Windows would read as paths.
#include "EngineFixture.h"

#include "updater/files/utf8_path.h"

#include <gmock/gmock.h>

#include <set>

#include <windows.h>

namespace updater::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives the engine through whole updates against a test server: a test publishes a version list
// and an archive, loads so that the engine compares the installed binary with the list, then
// updates and checks the message, the files on disk and the log. Each update needs a load before
// it, and the tests load again after a failed one. Where an update is refused, the checks go
// beyond the error to the plug-in folder, which must not hold a part of the package.
class UpdaterWindowsEngineTest : public EngineFixture {
protected:
    std::string logText() const { return readFile(logFile()); }
};

TEST_F(UpdaterWindowsEngineTest, TheWindowsDigestDecidesTheState) {
    struct Case {
        const char* name;
        nlohmann::json installed;
        UpdateState expected;
    };
    // The Linux digest is right for the installed bytes and the Windows one is null, so an engine
    // that fell back on the other platform's digest would wrongly report upToDate.
    auto linuxOnly = package(5, "1.0.5", "");
    linuxOnly["md5"]["windows"] = nullptr;
    linuxOnly["md5"]["linux"] = md5Hex(installedBinary);
    // The build number stays 5 throughout, so no newer build is on offer and the digest alone
    // decides the state.
    const std::vector<Case> cases = {
        {"windows digest matches", package(5, "1.0.5", md5Hex(installedBinary)), UpdateState::upToDate},
        {"windows digest differs", package(5, "1.0.5", md5Hex("another binary")), UpdateState::localInconsistency},
        {"only the linux digest matches", linuxOnly, UpdateState::localInconsistency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish({c.installed});
        const auto outcome = load();
        // A binary that differs is a state, not a failed load: the load succeeds in all three
        // cases.
        EXPECT_TRUE(outcome.result.data) << outcome.result.message.value_or("");
        EXPECT_EQ(engine().state(), c.expected);
    }
}

TEST_F(UpdaterWindowsEngineTest, InstallsIntoTheWindowsFoldersUnderAnyName) {
    // The archive brings an updater of its own; this file must still hold these bytes after the
    // install.
    writeFile(tree.workingDirectory() / "korvid_updater.exe", "running updater");
    // Accented Latin and Chinese letters as UTF-8 bytes: the file needs them as UTF-16, while the
    // log is expected to hold the same UTF-8 bytes as the archive.
    const std::string presetName = "Korvid/presets/\xc3\x89t\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac.kvd.json";
    const std::string archive = ZipBuilder()
                                    .file("Korvid/win_x64/Korvid.xpl", "new binary")
                                    .file("Korvid/updater/windows/korvid_updater.exe", "new updater")
                                    .file(presetName, "{}")
                                    .file("Korvid/version.json", R"({"version": "1.0.6", "buildNumber": 6})")
                                    .bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);

    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), "new binary") << "moved over the existing file";
    // A path built straight from the narrow string would be read in the ANSI code page and name
    // another file.
    EXPECT_EQ(readFile(tree.pluginsFolder() / pathFromUtf8(presetName)), "{}");
    EXPECT_EQ(readFile(tree.workingDirectory() / "korvid_updater.exe"), "running updater");
    EXPECT_FALSE(std::filesystem::exists(tree.workingDirectory() / "update.zip"));
    EXPECT_THAT(logText(), HasSubstr("Processing " + presetName));
    EXPECT_THAT(logText(), HasSubstr("Update successful."));
}

TEST_F(UpdaterWindowsEngineTest, DigestMismatchUnpacksNothing) {
    const std::string archive = ZipBuilder().file("Korvid/win_x64/Korvid.xpl", "new binary").bytes();
    // The archive arrives whole but the published digest is that of another text, so only the
    // digest check can refuse it.
    publishUpdate(archive, md5Hex("something else"));
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("damaged"));
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
    // The log names the digest that was expected, not just the fact of a mismatch.
    EXPECT_THAT(logText(), HasSubstr(md5Hex("something else")));
}

// Each of these is a path of its own on Windows; none may lead out of the plug-ins folder, and
// the check refuses them before the first entry is written.
TEST_F(UpdaterWindowsEngineTest, NamesWindowsWouldReadAsOtherPlacesWriteNothing) {
    // Where the first two names would land if backslashes were followed: from the plug-ins folder,
    // "Korvid\..\..\evil.txt" goes into Korvid, back out, then up once more to the parent.
    const auto outside = tree.pluginsFolder().parent_path() / "evil.txt";
    const std::vector<std::string> names = {"Korvid\\..\\..\\evil.txt",
                                            "..\\evil.txt",
                                            "C:\\evil.txt",
                                            "C:/evil.txt",
                                            "C:evil.txt",
                                            "\\\\?\\C:\\evil.txt",
                                            "\\\\127.0.0.1\\share\\evil.txt",
                                            "/evil.txt",
                                            utf8Text(outside),
                                            "Korvid/\xff\xfe.txt",
                                            "Korvid/caf\xc3.txt",
                                            "Korvid/\xed\xa0\x80.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The harmless entry stands first, so a check made entry by entry would already have
        // written first.txt by the time it met the bad name.
        const std::string archive = ZipBuilder().file("Korvid/first.txt", "first").file(name, "evil").bytes();
        publishUpdate(archive);
        ASSERT_TRUE(load().result.data);
        const auto result = update();
        EXPECT_FALSE(result.data);
        EXPECT_THAT(result.message.value_or(""), HasSubstr("invalid"));
        EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "first.txt"));
        EXPECT_FALSE(std::filesystem::exists(outside));
        EXPECT_FALSE(std::filesystem::exists("C:\\evil.txt"));
    }
}

// Only a 2xx answer is the package: an error's endless body is read for its message alone, a
// redirect's is cut and the redirect followed; an error whose body ends before its declared length
// keeps its status. With the cap lowered, one held to it says so.
TEST_F(UpdaterWindowsEngineTest, UnsuccessfulAnswersEndAfterTheirMessage) {
    // 100,663,296 bytes, a bound on how much of an endless body could be read if it were taken for
    // the package.
    maxPackageBytes = std::uint64_t{96} << 20;
    const std::string archive = ZipBuilder().file("Korvid/win_x64/Korvid.xpl", "new binary").bytes();
    publishUpdate(archive);
    // The same archive as the published one, so its digest still matches once the redirect has
    // been followed.
    server.reply("/Korvid/moved.zip", Reply{200, "application/zip", archive});
    Reply endless{404, "text/html"};
    endless.endless = true;
    server.reply("/Korvid/package.zip", endless);
    ASSERT_TRUE(load().result.data);
    EXPECT_THAT(update().message.value_or(""), HasSubstr("HTTP status 404"));

    // Four bytes arrive of the 4096 declared; the broken transfer must not hide the status or the
    // text that did arrive.
    Reply cutShort{503, "text/html", "Busy"};
    cutShort.declaredLength = 4096;
    server.reply("/Korvid/package.zip", cutShort);
    ASSERT_TRUE(load().result.data);
    EXPECT_THAT(update().message.value_or(""), HasSubstr("HTTP status 503: Busy"));

    endless.status = 302;
    // Relative to the address asked for, so /Korvid/package.zip leads to /Korvid/moved.zip.
    endless.location = "moved.zip";
    server.reply("/Korvid/package.zip", endless);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), "new binary");
}

// Windows refuses to replace a file another program holds open: nothing changes (the files
// replaced before it go back), and once the user has closed it a retry succeeds.
TEST_F(UpdaterWindowsEngineTest, HeldOpenBinaryGivesTheDeleteErrorPutsBackThenRetrySucceeds) {
    // An existing file to be replaced, beside first.txt, which is new: putting back has to restore
    // the one and remove the other.
    writeFile(tree.pluginFolder() / "readme.txt", "old read-me");
    const std::string archive = ZipBuilder()
                                    .file("Korvid/readme.txt", "new read-me")
                                    .file("Korvid/first.txt", "first")
                                    .file("Korvid/win_x64/Korvid.xpl", "new binary")
                                    .bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    // The log, the download and the lock file may differ after a failed update, so the comparison
    // leaves them out.
    const std::set<std::filesystem::path> keptForALook = {logFile(), tree.workingDirectory() / "update.zip",
                                                          lockFile()};
    const std::string before = describeTree(tree.pluginFolder(), keptForALook);

    // Sharing for reading lets the engine still open the binary to read it; without
    // FILE_SHARE_DELETE, Windows refuses to delete, rename or replace it.
    HANDLE held = ::CreateFileW(tree.binary().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is held for this one call and closed before the checks, so the retry meets a free
    // file.
    const auto failed = update();
    ::CloseHandle(held);
    EXPECT_FALSE(failed.data);
    const std::string message = failed.message.value_or("");
    // Only the start is fixed, as the system's own reason follows it.
    EXPECT_THAT(message, StartsWith("Error deleting Korvid/win_x64/Korvid.xpl for update. The file might be in use, "
                                    "please make sure that X-Plane is not running. The system's reason: "));
    EXPECT_EQ(describeTree(tree.pluginFolder(), keptForALook), before);
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
    // Refused at its second name, before anything changed, or at its rename, after the two before it.
    if (message.find("Nothing was changed") != std::string::npos) {
        EXPECT_THAT(message, EndsWith(". Nothing was changed: the plug-in folder is as it was before the update."));
        EXPECT_THAT(logText(), HasSubstr("Put back Korvid/readme.txt"));
        EXPECT_THAT(logText(), HasSubstr("Removed Korvid/first.txt, which the update added"));
    }

    // A new engine, as after a restart: it must find the old build intact and offer the update
    // again.
    updater.reset();
    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
    const auto retried = update();
    EXPECT_TRUE(retried.data) << retried.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), "new binary");
    EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), "new read-me");
    EXPECT_EQ(readFile(tree.pluginFolder() / "first.txt"), "first");
}

} // namespace
} // namespace updater::test
