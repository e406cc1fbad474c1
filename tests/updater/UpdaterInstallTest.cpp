/*
 * Runs whole installs against packages built in memory and checks the returned message, the log
 * and the files on disk. A typical case publishes an archive, loads the version data and then
 * updates; the load has to come first, since an update without it has nothing to install. The
 * failure cases look for files that must not appear or change, because a refused package may not
 * leave a half-finished install behind. Some cases alter the fixture between publishing and
 * updating: the server's answer, the certificate places or the permissions of the tree.
 */
#include "EngineFixture.h"
#include "fixtures/ScopedVariable.h"

#include <gmock/gmock.h>

#include <iostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace updater::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class UpdaterInstallTest : public EngineFixture {
protected:
    // Reads the file anew at each call, so a test sees what has been logged up to that moment.
    std::string logText() const { return readFile(logFile()); }
};

TEST_F(UpdaterInstallTest, UnpacksThePackageAndLogsEachStep) {
    writeFile(tree.binary(), "old binary");
    writeFile(tree.workingDirectory() / "korvid_updater", "running updater");
    // Four entries, so each one handled adds 25 to the extraction progress: the folder, the binary
    // and the preset give 25, 50 and 75, while the skipped updater reports nothing.
    const std::string archive = ZipBuilder()
                                    .folder("Korvid/")
                                    .file("Korvid/lin_x64/Korvid.xpl", "new binary")
                                    .file("Korvid/updater/linux/korvid_updater", "new updater")
                                    .file("Korvid/presets/new.json", "{}")
                                    .bytes();
    publishUpdate(archive);
    // The binary has to match the digest published for the installed build before the load, or the
    // state would be localInconsistency, as it is at the end of this test.
    writeFile(tree.binary(), installedBinary);
    ASSERT_TRUE(load().result.data);
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);

    const auto result = update();
    EXPECT_TRUE(result.data) << result.message.value_or("");
    EXPECT_FALSE(result.message);
    EXPECT_EQ(readFile(tree.binary()), "new binary");
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "new.json"), "{}");
    // The updater does not overwrite its own running file, though the package carries a newer one.
    EXPECT_EQ(readFile(tree.workingDirectory() / "korvid_updater"), "running updater");
    EXPECT_FALSE(std::filesystem::exists(tree.workingDirectory() / "update.zip"));
    // The skipped entry still counts in the total, so the last report stays below 100.
    EXPECT_THAT(extractProgress, ElementsAre(25.0, 50.0, 75.0));
    EXPECT_EQ(downloadProgress.back(), 100.0);

    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("INFO 2021-03-04 09:05:07.123 [caller info not available] Downloading update...\n"));
    for (const char* line :
         {"Extracting update...", "Processing directory Korvid/", "Processing Korvid/lin_x64/Korvid.xpl",
          "Skipping Korvid/updater/linux/korvid_updater : updater package", "Cleaning up...", "Update successful."}) {
        EXPECT_THAT(log, HasSubstr(line));
    }
    // Compares first positions in the log, which gives the order of the steps. A missing
    // right-hand text would yield npos, the largest value, and pass, so the presence checks above
    // are needed too.
    EXPECT_LT(log.find("Downloading"), log.find("Extracting"));
    EXPECT_LT(log.find("Cleaning up"), log.find("Update successful."));

    ASSERT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::localInconsistency) << "the new binary's digest is not published";
}

// The versions come over plain HTTP from this computer; the package is on an HTTPS server that
// cannot be checked, since no trusted certificates are found anywhere.
TEST_F(UpdaterInstallTest, NothingIsInstalledWithoutTrustedCertificates) {
    // A path that does not exist. The two OpenSSL variables and the engine's own list of bundles
    // all point to it, so no place is left to find a certificate in.
    const auto missing = tree.rootPath() / "missing.pem";
    korvid::test::ScopedVariable certFile("SSL_CERT_FILE", missing.string());
    korvid::test::ScopedVariable certDir("SSL_CERT_DIR", missing.string());
    caBundlePlaces = {missing};
    TestCertificates certificates;
    LoopbackServer secure(certificates);
    const std::string archive = ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", "new binary").bytes();
    secure.reply("/Korvid/package.zip", Reply{200, "application/zip", archive});
    // Build 5 carries the installed binary's digest, which keeps the local state consistent; build
    // 6 is the newer one, and its link leads to the HTTPS server.
    publish({package(5, "1.0.5", md5Hex(installedBinary)),
             package(6, "1.0.6", "digest-of-build-6", secure.url("/Korvid/package.zip"), md5Hex(archive))});
    ASSERT_TRUE(load().result.data);
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);

    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("no trusted certificates found"));
    EXPECT_THAT(logText(), HasSubstr("no trusted certificates found"));
    // The update gives up before asking for the archive, so the server sees no request at all.
    EXPECT_EQ(secure.requestCount("/Korvid/package.zip"), 0);
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
}

TEST_F(UpdaterInstallTest, DownloadWithoutLengthReportsNegativePercentages) {
    const std::string archive = ZipBuilder().file("Korvid/readme.txt", std::string(20000, 'r')).bytes();
    publishUpdate(archive);
    // The fourth field sends the body without declaring its length, so there is no total to take a
    // percentage of. It is set after publishUpdate so that this answer is the one served.
    server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive, true});
    ASSERT_TRUE(load().result.data);
    EXPECT_TRUE(update().data);
    // With no reports at all, the loop below would pass without checking anything.
    ASSERT_FALSE(downloadProgress.empty());
    for (double percent : downloadProgress) {
        EXPECT_LE(percent, 0.0);
    }
    EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), std::string(20000, 'r'));
}

TEST_F(UpdaterInstallTest, DamagedPackageUnpacksNothing) {
    const std::string archive = ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", "new binary").bytes();
    // The second argument is the digest published for the package; that of another text cannot
    // match the archive.
    publishUpdate(archive, md5Hex("something else"));
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("damaged"));
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
    // The archive stays in place after a failure, whereas a successful install deletes it.
    EXPECT_TRUE(std::filesystem::exists(tree.workingDirectory() / "update.zip"));
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
    EXPECT_THAT(logText(), HasSubstr(md5Hex("something else")));
    // The digest is checked before extraction begins, so even its first log line must be absent.
    EXPECT_THAT(logText(), Not(HasSubstr("Extracting update...")));
}

// Names that are not UTF-8 are refused too: on Windows no path can be made of them.
TEST_F(UpdaterInstallTest, EscapingEntryNamesWriteNothing) {
    // Covers climbing names, absolute ones, backslashes, drive letters and bytes that are not
    // valid UTF-8. "a/b/../../../evil.txt" goes down two folders and up three, ending one above
    // its start. In the last names, c3 lacks its continuation byte, ed a0 80 encodes a surrogate
    // and c0 af is an overlong slash.
    for (const char* name : {"../evil.txt", "Korvid/../../evil.txt", "/tmp/korvid-evil.txt", "Korvid\\evil.txt",
                             "C:evil.txt", "C:/Windows/evil.txt", "\\\\?\\C:\\evil.txt", "\\\\host\\share\\evil.txt",
                             "Korvid/./../../plugins-evil/x.txt", "a/b/../../../evil.txt", "Korvid/\xff.txt",
                             "Korvid/caf\xc3.txt", "Korvid/\xed\xa0\x80.txt", "Korvid/\xc0\xaf.txt"}) {
        SCOPED_TRACE(name);
        // The valid entry comes first on purpose: if names were checked one by one while writing,
        // first.txt would already be on disk when the bad name was met.
        const std::string archive = ZipBuilder().file("Korvid/first.txt", "first").file(name, "evil").bytes();
        publishUpdate(archive);
        ASSERT_TRUE(load().result.data);
        const auto result = update();
        EXPECT_FALSE(result.data);
        EXPECT_THAT(result.message.value_or(""), HasSubstr("invalid"));
        EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "first.txt"));
        EXPECT_FALSE(std::filesystem::exists(tree.pluginsFolder() / ".." / "evil.txt"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/korvid-evil.txt"));
        const std::string log = logText();
        EXPECT_THAT(log, HasSubstr("SEVERE"));
        // The first and last positions agree only if the word occurs once. This also needs each
        // round to see the log of its own update alone, or the second round would find two.
        EXPECT_EQ(log.find("SEVERE"), log.rfind("SEVERE")) << "one SEVERE line, not two";
    }
}

// Such a name is refused, and said with the character escaped, so it cannot forge a log line.
TEST_F(UpdaterInstallTest, ControlCharactersInNamesAreEscapedInTheLogAndTheMessage) {
    const std::string archive = ZipBuilder().file("Korvid/bad\nname.txt", "x").bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    // The line feed, byte 0a, has to appear as the four visible characters \x0a, within quotes.
    EXPECT_THAT(result.message.value_or(""), HasSubstr("\"Korvid/bad\\x0aname.txt\""));
    EXPECT_THAT(logText(), HasSubstr("\"Korvid/bad\\x0aname.txt\""));
    EXPECT_THAT(logText() + result.message.value_or(""), Not(HasSubstr("bad\nname")));
}

TEST_F(UpdaterInstallTest, InvalidPackageLinks) {
    struct Case {
        const char* name;
        // No value leaves the link out, while an empty string publishes a link without text; both
        // must fail in the same way.
        std::optional<std::string> link;
        const char* message;
        const char* logged;
    };
    // Plain HTTP is accepted from this computer, where the fixture's server runs, so the third
    // case needs a host elsewhere to be refused.
    for (const Case& c : {Case{"absent", std::nullopt, "Invalid package link", "invalid package detected: {"},
                          Case{"empty", std::string(), "Invalid package link", "invalid package detected: {"},
                          Case{"plain HTTP elsewhere", std::string("http://example.org/Korvid/package.zip"),
                               "must use HTTPS", "Refused package link"}}) {
        SCOPED_TRACE(c.name);
        auto newer = package(6, "1.0.6", "x", c.link, md5Hex("x"));
        publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});
        // The load accepts a document with such a link; it is the update that judges it.
        ASSERT_TRUE(load().result.data);
        const auto result = update();
        EXPECT_FALSE(result.data);
        EXPECT_THAT(result.message.value_or(""), HasSubstr(c.message));
        EXPECT_THAT(logText(), HasSubstr(c.logged));
        EXPECT_THAT(logText(), HasSubstr("SEVERE"));
    }
}

TEST_F(UpdaterInstallTest, FolderWhereAFileMustGoFailsNamingIt) {
    std::filesystem::remove(tree.binary());
    // The folder is not empty, so its content shows whether the install cleared it away to make
    // room for the file.
    std::filesystem::create_directories(tree.binary() / "inside");
    const std::string archive = ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", "new binary").bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(result.message.value_or(""), HasSubstr("Korvid/lin_x64/Korvid.xpl"));
    EXPECT_TRUE(std::filesystem::is_directory(tree.binary() / "inside"));
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
}

TEST_F(UpdaterInstallTest, LinkWhereAFileMustGoIsNeitherFollowedNorReplaced) {
    const auto outside = tree.pluginsFolder() / ".." / "outside.txt";
    writeFile(outside, "outside");
    // The package's link.txt lands on this link. Opening it for writing would follow it and change
    // outside.txt, which lies beyond the plugins folder.
    std::filesystem::create_symlink(outside, tree.pluginFolder() / "link.txt");
    const std::string archive = ZipBuilder().file("Korvid/link.txt", "new").bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    EXPECT_FALSE(update().data);
    EXPECT_EQ(readFile(outside), "outside");
}

TEST_F(UpdaterInstallTest, StalledDownloadEndsInAnError) {
    const std::string archive = ZipBuilder().file("Korvid/readme.txt", "r").bytes();
    publishUpdate(archive);
    // The last field is a pause of 5,000 ms, longer than the 2 s of low speed allowed for a
    // package, so the transfer is given up first.
    server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive, true, std::chrono::milliseconds(5000)});
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
}

TEST_F(UpdaterInstallTest, UpdateBeforeALoadWritesNoLog) {
    const auto result = update();
    EXPECT_EQ(result.message, "Update data unavailable");
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(UpdaterInstallTest, MalformedArchiveIsLoggedAndReported) {
    // The published digest is that of these very bytes, so the digest check passes and the failure
    // comes from reading the archive.
    const std::string notAnArchive = "this is not a zip file";
    publishUpdate(notAnArchive);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    EXPECT_FALSE(result.data);
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
    EXPECT_THAT(logText(), HasSubstr(*result.message));
}

// Renaming over a file that another user owns in a sticky folder fails even where the new file
// could be written, as a file in use does, and is found before anything changes; root is exempt,
// so a child process drops to nobody.
TEST_F(UpdaterInstallTest, ReplacingAFileInUseReportsTheDeleteError) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the tree to another user";
    }
    // first.txt precedes the binary, so replacing files one at a time would leave it behind when
    // the binary fails.
    const std::string archive =
        ZipBuilder().file("Korvid/first.txt", "first").file("Korvid/lin_x64/Korvid.xpl", "new binary").bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    // Opens each folder from the plugins folder up to the one directly under the temporary
    // directory, so that nobody can reach the tree. With /tmp/x/plugins, /tmp/x equals /tmp joined
    // with its own name and ends the loop; the root, its own parent, ends it otherwise.
    for (auto folder = tree.pluginsFolder();; folder = folder.parent_path()) {
        ::chmod(folder.c_str(), 0777);
        if (folder == std::filesystem::temp_directory_path() / folder.filename() || folder == folder.parent_path()) {
            break;
        }
    }
    // Opens all that lies beneath as well, leaving the sticky bit as the one obstacle. That bit is
    // set after this loop, which would otherwise clear it again with 0777.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.pluginsFolder())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
    ::chmod(tree.binary().parent_path().c_str(), 01777);

    // The child works on a copy of the memory, so its message has to come back through a pipe and
    // its outcome through the exit status.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is dropped first: once the user is no longer root, setgid would be refused.
        // Status 2 tells this failure from 1, an update that unexpectedly succeeded.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        // The child inherits the data loaded before the fork. It leaves through _exit, which runs
        // no destructors, so the fixture is torn down by the parent alone.
        const auto result = update();
        const std::string message = result.message.value_or("");
        (void)!::write(pipeEnds[1], message.data(), message.size());
        ::_exit(result.data ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    // read returns 0 only when no writing end is open any more, which is why the parent closes its
    // own first; otherwise this loop would never end.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << message;
    EXPECT_EQ(message, "Error deleting Korvid/lin_x64/Korvid.xpl for update. The file might be in use, please make "
                       "sure that X-Plane is not running.");
    EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "first.txt")) << "found before any file is replaced";
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
    EXPECT_TRUE(std::filesystem::exists(tree.workingDirectory() / "update.zip"));
    EXPECT_THAT(logText(), HasSubstr("SEVERE"));
    // Counts whatever lies beside the binary, each comparison adding 0 or 1.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tree.binary().parent_path())) {
        leftovers += entry.path().filename() != "Korvid.xpl";
    }
    EXPECT_EQ(leftovers, 0u) << "the temporary file is removed";
}

// Each folder an install changed is written to disk once in each pass, whatever the order of the
// package's entries: 2,000 files alternating between 200 new folders take as many flushes as the
// same files in folder order, within a few.
TEST_F(UpdaterInstallTest, EachChangedFolderIsWrittenToDiskOncePerPassWhateverTheEntriesOrder) {
    const auto flushesOf = [this](bool alternating) {
        // Each run starts from the same state: no engine from the run before, no folders from it,
        // and version 5 on disk. The package installs a version.json for build 6, so without the
        // reset the second run would have no update to make.
        updater.reset();
        for (const auto& entry : std::filesystem::directory_iterator(tree.pluginFolder())) {
            if (entry.path().filename().string().starts_with("folder-")) {
                std::filesystem::remove_all(entry.path());
            }
        }
        tree.writeVersion("1.0.5", 5);
        constexpr int files = 2000;
        constexpr int folders = 200;
        ZipBuilder archive;
        for (int file = 0; file < files; ++file) {
            // Both orders put ten files in each folder. File 250 goes to folder 250 % 200 = 50
            // when alternating and to 250 / 10 = 25 in folder order.
            const int folder = alternating ? file % folders : file / (files / folders);
            archive.file(fmt::format("Korvid/folder-{:03}/file-{:04}.txt", folder, file), "x");
        }
        publishUpdate(archive.file("Korvid/version.json", versionJson(6)).bytes());
        // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a lambda returning
        // int does not allow.
        EXPECT_TRUE(load().result.data);
        int flushes = 0;
        // Called before the install's file operations; it counts the flushes and returns an empty
        // error code, which lets the operation go ahead.
        beforeInstallCall = [&flushes](std::string_view call, const std::filesystem::path&) {
            flushes += call == "flush";
            return std::error_code();
        };
        const auto result = update();
        // The hook holds a reference to the local counter, so it has to be gone before the lambda
        // returns.
        beforeInstallCall = nullptr;
        EXPECT_TRUE(result.data) << result.message.value_or("");
        return flushes;
    };
    const int inFolderOrder = flushesOf(false);
    const int alternating = flushesOf(true);
    std::cout << "flushes: " << alternating << " alternating between the folders, " << inFolderOrder
              << " in folder order\n";
    // Flushing at every change of folder would take about 2,000 flushes a pass when alternating
    // against 200 in folder order, far more than the slack of 4 lets through.
    EXPECT_LE(alternating, inFolderOrder + 4);
}

} // namespace
} // namespace updater::test
