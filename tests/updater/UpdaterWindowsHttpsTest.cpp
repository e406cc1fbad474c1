// The Windows updater over HTTPS, through Schannel under wine. Wine has no TLS server for the test
// to run, so two servers run on the build machine (https_servers.sh, a CTest fixture), one with a
// certificate of a throwaway authority and one with a certificate of another authority.
#include "EngineFixture.h"

#include "fixtures/ScopedVariable.h"
#include "fixtures/UserRootCertificate.h"

#include <gmock/gmock.h>

#include <optional>

namespace updater::test {
namespace {

using ::testing::HasSubstr;

class UpdaterWindowsHttpsTest : public EngineFixture {
protected:
    void SetUp() override {
        const wchar_t* folder = ::_wgetenv(L"KORVID_HTTPS_SERVERS");
        ASSERT_NE(folder, nullptr) << "run by CTest, whose fixture starts the HTTPS servers";
        servers = folder;
        ASSERT_TRUE(std::filesystem::exists(servers / "trusted.port")) << "the HTTPS servers did not start";
    }

    std::filesystem::path authorityFile() const { return servers / "ca.pem"; }

    // Each case's files lie in a folder of its own, since cases run side by side.
    static std::string caseFolder() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // Of "trusted" or "other", a path under the case's folder.
    std::string url(const std::string& server, const std::string& path) const {
        std::string port = readFile(servers / (server + ".port"));
        port.erase(port.find_last_not_of("\r\n") + 1);
        // A name, not an address: curl's own check of Schannel's chain matches DNS names only.
        return "https://localhost:" + port + "/" + caseFolder() + path;
    }

    // Both servers serve the same folder, each file a whole answer.
    void serve(const std::string& path, const std::string& contentType, const std::string& body) const {
        writeFile(servers / "www" / caseFolder() / pathFromUtf8(path),
                  "HTTP/1.0 200 OK\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    void publishOverHttps(const std::string& packageServer, const std::string& archive) const {
        serve("package.zip", "application/zip", archive);
        serve("versions.json", "application/json",
              versionsDocument(
                  {package(5, "1.0.5", md5Hex(installedBinary)),
                   package(6, "1.0.6", "digest-of-build-6", url(packageServer, "/package.zip"), md5Hex(archive))}));
    }

    // A new engine, which reads its settings when it is made, and a new HTTP client, which looks
    // for its certificates when it is made.
    void startAfresh(const std::string& versionsServer) {
        updater.reset();
        loop.reset();
        http.reset();
        tree.writeSettings(url(versionsServer, "/versions.json"));
        writeFile(tree.binary(), installedBinary);
    }

    std::filesystem::path servers;
};

// SSL_CERT_FILE names the throwaway authority, so the client hands it to curl as CAINFO and curl
// checks the chain with the system's chain engine against that authority alone. The file's name
// has a blank, an accent and a CJK letter, as a user's folder may.
TEST_F(UpdaterWindowsHttpsTest, InstallsFromTheThrowawayAuthorityAndRefusesAnother) {
    const auto authority = tree.rootPath() / pathFromUtf8("authority \xc3\xa9 \xe6\x9d\xb1.pem");
    writeFile(authority, readFile(authorityFile()));
    const korvid::test::ScopedVariable certificateFile("SSL_CERT_FILE", utf8Text(authority));
    const std::string archive = ZipBuilder().file("Korvid/win_x64/Korvid.xpl", "new binary").bytes();
    const std::string refusal = "failed: SSL peer certificate or SSH remote key was not OK";

    startAfresh("other");
    publishOverHttps("trusted", archive);
    const auto refusedLoad = load();
    EXPECT_FALSE(refusedLoad.result.data);
    EXPECT_THAT(refusedLoad.result.message.value_or(""),
                HasSubstr("Request to " + url("other", "/versions.json") + " " + refusal));

    startAfresh("trusted");
    publishOverHttps("other", archive);
    const auto loaded = load();
    ASSERT_TRUE(loaded.result.data) << loaded.result.message.value_or("");
    ASSERT_EQ(engine().state(), UpdateState::updateAvailable);
    const auto refused = update();
    EXPECT_FALSE(refused.data);
    EXPECT_THAT(refused.message.value_or(""), HasSubstr("Request to " + url("other", "/package.zip") + " " + refusal));
    EXPECT_EQ(readFile(tree.binary()), installedBinary);
    EXPECT_THAT(readFile(logFile()), HasSubstr(refusal));

    publishOverHttps("trusted", archive);
    ASSERT_TRUE(load().result.data);
    const auto installed = update();
    EXPECT_TRUE(installed.data) << installed.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), "new binary");
}

// What a user's machine does: no file, the authority in the user's root store, Schannel's own
// check. Wine's Schannel checks nothing itself, so under wine only the file case shows a refusal.
TEST_F(UpdaterWindowsHttpsTest, InstallsThroughTheSystemsStoreByDefault) {
    const korvid::test::ScopedVariable certificateFile("SSL_CERT_FILE", std::nullopt);
    const korvid::test::ScopedVariable certificateFolder("SSL_CERT_DIR", std::nullopt);
    const korvid::test::UserRootCertificate trusted(readFile(authorityFile()));
    const std::string archive = ZipBuilder().file("Korvid/win_x64/Korvid.xpl", "new binary").bytes();
    startAfresh("trusted");
    publishOverHttps("trusted", archive);
    ASSERT_TRUE(load().result.data);
    const auto installed = update();
    EXPECT_TRUE(installed.data) << installed.message.value_or("");
    EXPECT_EQ(readFile(tree.binary()), "new binary");
}

} // namespace
} // namespace updater::test
