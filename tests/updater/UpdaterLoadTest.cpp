/*
 * Drives the updater's load step over an installed tree on disk and checks what comes back. A test
 * publishes a versions document or sets a server reply, calls load(), then looks at the returned
 * outcome and at engine() for the state, the local version and the packages. Outcomes have two
 * channels for trouble: result.message for a local or remote load that failed, and error for a
 * load that broke off later. The HTTPS tests at the end build a client, loop and updater of their
 * own over the same tree, so that each case can choose which certificates are trusted.
 */
#include "EngineFixture.h"
#include "fixtures/ScopedVariable.h"

#include <gmock/gmock.h>

namespace updater::test {
namespace {

using ::testing::HasSubstr;

class UpdaterLoadTest : public EngineFixture {};

TEST_F(UpdaterLoadTest, ConsistentInstallationIsUpToDateOrHasAnUpdate) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    auto outcome = load();
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.result.message);
    EXPECT_TRUE(outcome.result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
    EXPECT_EQ(engine().localVersion()->version, "1.0.5");

    // Build 5 still matches the installed binary, so the installation is consistent and build 7
    // counts as an update. The digests "x" and "y" belong to builds that are not installed and do
    // no harm.
    publish({package(4, "1.0.4", "x"), package(5, "1.0.5", md5Hex(installedBinary)), package(7, "1.0.7", "y")});
    outcome = load();
    EXPECT_TRUE(outcome.result.data);
    EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
    EXPECT_EQ(engine().latestPackage()->version->buildNumber, 7);
}

TEST_F(UpdaterLoadTest, InstalledBuildAboveTheNewestIsUpToDate) {
    // Raises the version file to build 9 and leaves the binary alone, so the binary's digest has
    // to be published under build 9 for the installation to count as consistent.
    tree.writeVersion("1.0.9", 9);
    publish({package(9, "1.0.9", md5Hex(installedBinary)), package(8, "1.0.8", "x")});
    load();
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
}

TEST_F(UpdaterLoadTest, InconsistentInstallations) {
    struct Case {
        const char* name;
        std::vector<nlohmann::json> packages;
        bool removeBinary;
    };
    // The installed build is 5. A case is inconsistent when no package has that build, when the
    // binary is gone, or when the first package of build 5 has another digest. In the last row a
    // second build 5 carries the right digest, and it must not rescue the first.
    const std::vector<Case> cases = {
        {"digest differs", {package(5, "1.0.5", md5Hex("another binary"))}, false},
        {"digest in uppercase", {package(5, "1.0.5", "ABCDEF0123456789ABCDEF0123456789")}, false},
        {"build not published", {package(4, "1.0.4", md5Hex(installedBinary))}, false},
        {"binary missing", {package(5, "1.0.5", md5Hex(installedBinary))}, true},
        {"only the first match counts", {package(5, "1.0.5", "x"), package(5, "1.0.5", md5Hex(installedBinary))}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the binary back for each case, since a case may have removed it; otherwise the row
        // after "binary missing" would pass for the wrong reason.
        writeFile(tree.binary(), installedBinary);
        if (c.removeBinary) {
            std::filesystem::remove(tree.binary());
        }
        publish(c.packages);
        const auto outcome = load();
        // An inconsistency is a finding of a load that worked, so data is still delivered and just
        // the state tells.
        EXPECT_TRUE(outcome.result.data);
        EXPECT_EQ(engine().state(), UpdateState::localInconsistency);
    }
}

TEST_F(UpdaterLoadTest, UppercaseDigestOfTheRealBinaryStillDiffers) {
    // Starts from the true digest so that letter case is all that differs: the comparison is
    // exact, and a document with uppercase digests makes a sound installation look inconsistent.
    std::string upper = md5Hex(installedBinary);
    for (char& c : upper) {
        // std::toupper is undefined for negative values other than EOF, which a plain char can
        // hold, hence the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    publish({package(5, "1.0.5", upper)});
    load();
    EXPECT_EQ(engine().state(), UpdateState::localInconsistency);
}

TEST_F(UpdaterLoadTest, LatestPackageIsTheFirstOfTheGreatestBuild) {
    nlohmann::json noBuild = package(99, "no build", "x");
    // With its number, 99 would be the greatest build. Without it the package stays in the
    // document but must not be chosen as the latest, nor make the load fail.
    noBuild["version"].erase("buildNumber");
    // Two packages share build 8, so a later one may replace the choice only when its build is
    // strictly greater. Choosing with "greater or equal" would give "second 8".
    publish({package(5, "1.0.5", md5Hex(installedBinary)), package(8, "first 8", "x"), package(8, "second 8", "x"), noBuild});
    load();
    EXPECT_EQ(engine().latestPackage()->version->version, "first 8");
}

TEST_F(UpdaterLoadTest, RemoteLoadFailures) {
    struct Case {
        const char* name;
        Reply reply;
        std::string expected;
    };
    // Each expected text is a part of the message, not the whole. A build number of -1 ends like
    // an empty list, a text/plain body is parsed as JSON too, the server's own message loses its
    // leading spaces, and 12.0 is refused because a build number must be written as an integer.
    const std::vector<Case> cases = {
        {"no package with a build number", Reply{200, "application/json", R"({"versions":[{"version":{"buildNumber":-1}}]})"},
         "Unknown error encountered while fetching latest version data."},
        {"empty list", Reply{200, "application/json", R"({"versions":[]})"},
         "Unknown error encountered while fetching latest version data."},
        {"JSON list body", Reply{200, "application/json", "[1, 2]"}, "Invalid server response: "},
        {"no versions key", Reply{200, "application/json", R"({"other":1})"}, "\"versions\""},
        {"package without version", Reply{200, "application/json", R"({"versions":[{"link":"x"}]})"}, "\"version\" record"},
        {"text body with bad JSON", Reply{200, "text/plain", "not json"}, "parse error"},
        {"not found, with the server's message", Reply{404, "text/plain", "  No such document.\nSecond line"},
         "HTTP status 404: No such document."},
        // The excerpt's 200 bytes end inside "э": the letter is left out whole, and the three dots follow.
        {"not found, a long message cut", Reply{404, "text/plain", std::string(199, 'x') + "этих строк"},
         ": " + std::string(199, 'x') + "..."},
        {"real build number", Reply{200, "application/json", R"({"versions":[{"version":{"buildNumber":12.0}}]})"},
         "\"buildNumber\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/Korvid/versions.json", c.reply);
        const auto outcome = load();
        EXPECT_FALSE(outcome.result.data);
        // Has to be an ASSERT: the next line dereferences the message, which is undefined when
        // there is none.
        ASSERT_TRUE(outcome.result.message);
        EXPECT_THAT(*outcome.result.message, HasSubstr(c.expected));
        EXPECT_EQ(engine().state(), UpdateState::dataNotLoaded);
    }
}

TEST_F(UpdaterLoadTest, TextBodyIsDecodedAsTheVersionsDocument) {
    server.reply("/Korvid/versions.json",
                 Reply{200, "text/plain", versionsDocument({package(5, "1.0.5", md5Hex(installedBinary))})});
    EXPECT_TRUE(load().result.data);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
}

TEST_F(UpdaterLoadTest, LocalLoadFailuresComeBeforeRemoteOnes) {
    // The remote side is made to fail as well, so the messages below show that the local failure
    // is the one reported.
    server.reply("/Korvid/versions.json", Reply{404});
    std::filesystem::remove(tree.pluginFolder() / "version.json");
    EXPECT_EQ(load().result.message, "Version file not found");

    writeFile(tree.pluginFolder() / "version.json", R"({"version": "1.0.5"})");
    EXPECT_THAT(load().result.message.value_or(""), HasSubstr("\"buildNumber\""));

    // A number in quotes is not converted: the string "5" is refused like a missing key, and no
    // local version is kept.
    writeFile(tree.pluginFolder() / "version.json", R"({"buildNumber": "5"})");
    EXPECT_THAT(load().result.message.value_or(""), HasSubstr("\"buildNumber\""));
    EXPECT_FALSE(engine().localVersion());
}

TEST_F(UpdaterLoadTest, ChangeLogsAreFetchedFromTheirLinks) {
    auto withLog = package(6, "1.0.6", "x");
    withLog["changeLogLink"] = server.url("/log6.txt");
    withLog["changeLog"] = "from the document";
    // The link answers with JSON instead of text, which is no failure: the change log from the
    // document stays.
    auto jsonLog = package(7, "1.0.7", "x");
    jsonLog["changeLogLink"] = server.url("/log7.json");
    jsonLog["changeLog"] = "kept";
    auto emptyLink = package(8, "1.0.8", "x");
    // An empty link means there is nothing to fetch, so the document's text stays here too.
    emptyLink["changeLogLink"] = "";
    emptyLink["changeLog"] = "kept too";
    server.reply("/log6.txt", Reply{200, "text/plain", "Fixed things"});
    server.reply("/log7.json", Reply{200, "application/json", R"({"not":"text"})"});
    publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog, jsonLog, emptyLink});

    EXPECT_TRUE(load().result.data);
    const auto& packages = engine().availableVersions()->versions;
    // The indexes follow the order given to publish(): 0 is the installed build 5, and 1 is the
    // package whose fetched text replaces "from the document".
    EXPECT_EQ(packages[1].changeLog, "Fixed things");
    EXPECT_EQ(packages[2].changeLog, "kept");
    EXPECT_EQ(packages[3].changeLog, "kept too");
}

TEST_F(UpdaterLoadTest, OneFailedChangeLogFailsTheRemoteLoad) {
    auto withLog = package(6, "1.0.6", "x");
    // No reply is set for this path, so the server answers 404. The versions document itself is
    // fine, yet the whole remote load fails with the change log's message.
    withLog["changeLogLink"] = server.url("/missing.txt");
    publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
    const auto outcome = load();
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("HTTP status 404"));
}

TEST_F(UpdaterLoadTest, NonHttpsChangeLogLinkIsRefusedWithoutARequest) {
    auto withLog = package(6, "1.0.6", "x");
    withLog["changeLogLink"] = "http://example.org/log.txt";
    publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
    const auto outcome = load();
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("does not use HTTPS"));
}

TEST_F(UpdaterLoadTest, LoadedDataIsDeliveredWithoutLoadingAgain) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    load();
    const int requests = server.requestCount("/Korvid/versions.json");
    std::optional<LoadOutcome> again;
    // Calls loadData() on the engine that has already loaded, instead of load(). The callback
    // writes to a local variable, so runUntil() must see it delivered before the test returns.
    engine().loadData([&](LoadOutcome outcome) { again = outcome; });
    runUntil([&] { return again.has_value(); });
    EXPECT_TRUE(again->result.data);
    EXPECT_EQ(server.requestCount("/Korvid/versions.json"), requests);
    EXPECT_EQ(engine().state(), UpdateState::upToDate);
}

TEST_F(UpdaterLoadTest, MatchingPackageWithoutDigestsEndsTheLoadWithAnError) {
    auto noDigests = package(5, "1.0.5", "x");
    // The package is still found by its build number, and the missing digest shows up when it is
    // compared with the binary. That is reported in error, not in result.message.
    noDigests.erase("md5");
    publish({noDigests});
    const auto outcome = load();
    ASSERT_TRUE(outcome.error);
    EXPECT_THAT(*outcome.error, HasSubstr("\"md5\""));
}

TEST_F(UpdaterLoadTest, StalledServerEndsInAnError) {
    // The reply is delayed by five seconds, and the client has to give up before that. If it
    // waited, the empty list would produce the "Unknown error encountered" message, which does not
    // contain "failed".
    server.reply("/Korvid/versions.json", Reply{200, "application/json", R"({"versions":[]})", false,
                                                std::chrono::milliseconds(5000)});
    const auto outcome = load();
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("failed"));
}

TEST_F(UpdaterLoadTest, MissingSettingsFailTheRemoteLoad) {
    std::filesystem::remove(tree.workingDirectory() / "updater.json");
    const auto outcome = load();
    EXPECT_FALSE(engine().config());
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("updater.json"));
}

TEST_F(UpdaterLoadTest, UnusableSettingsAreReportedByTheRemoteLoad) {
    // The file exists but the link is a number. The settings are dropped as a whole, as when the
    // file is missing, but the message differs.
    writeFile(tree.workingDirectory() / "updater.json", R"({"versionsInfoLink": 3})");
    const auto outcome = load();
    EXPECT_FALSE(engine().config());
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("cannot be used"));
}

TEST_F(UpdaterLoadTest, SettingsOfThePluginFolderWin) {
    writeFile(tree.pluginFolder() / "updater.json", R"({"versionsInfoLink": "https://plugin.example/v.json"})");
    writeFile(tree.updaterFolder() / "updater.json", R"({"versionsInfoLink": "https://updater.example/v.json"})");
    EXPECT_EQ(engine().config()->versionsInfoLink, "https://plugin.example/v.json");
    // A key that the winning file leaves out takes the built-in default.
    EXPECT_EQ(engine().config()->updateInfoLink, UpdaterConfig::defaultUpdateInfoLink());
}

TEST_F(UpdaterLoadTest, SettingsOfTheUpdaterFolderComeBeforeTheProgramFolder) {
    writeFile(tree.updaterFolder() / "updater.json", R"({"versionsInfoLink": "https://updater.example/v.json"})");
    EXPECT_EQ(engine().config()->versionsInfoLink, "https://updater.example/v.json");
}

TEST_F(UpdaterLoadTest, RedirectsAreFollowedUpToFive) {
    server.reply("/real.json", Reply{200, "application/json", versionsDocument({package(5, "1.0.5", md5Hex(installedBinary))})});
    for (int hop = 0; hop < 5; ++hop) {
        // Builds the chain hop0, hop1, hop2, hop3, hop4, real.json, which the two loads below
        // enter at different points.
        const std::string next = hop == 4 ? "/real.json" : "/hop" + std::to_string(hop + 1);
        server.reply("/hop" + std::to_string(hop), Reply{302, "text/plain", "", false, {}, server.url(next)});
    }
    // Entering at hop1 takes one redirect to get there, three more to hop4 and one to real.json:
    // five, the most that is followed.
    server.reply("/Korvid/versions.json", Reply{302, "text/plain", "", false, {}, server.url("/hop1")});
    EXPECT_TRUE(load().result.data) << "five redirects";

    // Entering at hop0 adds a sixth redirect, which is one too many although the chain does end in
    // a valid document.
    server.reply("/Korvid/versions.json", Reply{302, "text/plain", "", false, {}, server.url("/hop0")});
    const auto outcome = load();
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr("too many redirects"));
}

// The build's TLS library is linked in statically: it trusts only what the client hands it, from
// the given file or this system's look-up.
class HttpsLoadTest : public UpdaterLoadTest {
protected:
    // Points the settings in the tree at the HTTPS server, so that an updater made afterwards
    // loads from there and not from the fixture's own server.
    HttpsLoadTest() {
        secure.reply("/Korvid/versions.json",
                     Reply{200, "application/json", versionsDocument({package(5, "1.0.5", md5Hex(installedBinary))})});
        tree.writeSettings(secure.url("/Korvid/versions.json"));
    }

    // Runs one load with the given settings and returns its outcome. The client, loop and updater
    // are declared in the order they depend on each other, so they are destroyed in reverse and
    // none outlives what it uses.
    LoadOutcome loadOverHttps(const HttpSettings& settings) {
        CurlHttpClient client(settings);
        EventLoop secureLoop(client);
        Updater secureUpdater(tree.rootPath(), {}, {},
                              UpdaterServices{secureLoop, logger, fixedTime, tree.workingDirectory()});
        std::optional<LoadOutcome> outcome;
        secureUpdater.loadData([&](LoadOutcome delivered) { outcome = delivered; });
        // Nothing moves unless runOnce() is called, so the loop is turned by hand. The deadline
        // makes a load that is not delivered fail the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!outcome && std::chrono::steady_clock::now() < deadline) {
            secureLoop.runOnce(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(outcome) << "the engine did not deliver";
        const bool loaded = outcome && outcome->result.data;
        // Checked here for all callers: the tree holds build 5 and the server publishes it with
        // the right digest, so a load that works must end up to date.
        EXPECT_EQ(secureUpdater.state(), loaded ? UpdateState::upToDate : UpdateState::dataNotLoaded);
        return outcome.value_or(LoadOutcome{});
    }

    // A folder of hashed certificates, as SSL_CERT_DIR names one.
    std::filesystem::path hashedFolderOf(const std::filesystem::path& caFile) const {
        const auto folder = tree.rootPath() / "certificates";
        std::filesystem::create_directories(folder);
        // Throws if the file is already there, so a test can call this once per tree.
        std::filesystem::copy_file(caFile, folder / "test-ca.pem");
        // OpenSSL finds certificates in a folder by file names made from a hash of the subject.
        // The rehash command adds those names; without them test-ca.pem would not be found. It
        // needs the openssl program on the machine.
        EXPECT_EQ(std::system(("openssl rehash '" + folder.string() + "'").c_str()), 0);
        return folder;
    }

    // Must stay above the server, which is constructed from it: members are initialised in the
    // order of declaration.
    TestCertificates certificates;
    LoopbackServer secure{certificates};
};

TEST_F(HttpsLoadTest, VerifiesTheServerAgainstTheInjectedAuthority) {
    struct Case {
        const char* name;
        std::filesystem::path ca;
        bool succeeds;
    };
    // Server and document are the same in both cases and just the authority differs, so the second
    // failure comes from the certificate check.
    for (const Case& c : {Case{"right authority", certificates.caFile(), true},
                          Case{"wrong authority", certificates.otherCaFile(), false}}) {
        SCOPED_TRACE(c.name);
        HttpSettings settings = httpSettings();
        settings.caFile = c.ca;
        const auto outcome = loadOverHttps(settings);
        EXPECT_EQ(outcome.result.data, c.succeeds) << outcome.result.message.value_or("");
    }
}

TEST_F(HttpsLoadTest, TrustsTheFirstCertificatesThatExistOfTheVariablesAndTheWellKnownPlaces) {
    const auto missing = tree.rootPath() / "missing.pem";
    const std::string ca = certificates.caFile().string();
    const std::string other = certificates.otherCaFile().string();
    const std::string folder = hashedFolderOf(certificates.caFile()).string();
    struct Case {
        const char* name;
        std::optional<std::string> certFile;
        std::optional<std::string> certDir;
        std::vector<std::filesystem::path> places;
        bool succeeds;
    };
    // The first source that exists decides, in the order SSL_CERT_FILE, SSL_CERT_DIR, places. A
    // wrong authority found first is not made up for by a right one later, as with {other, ca}; a
    // path that does not exist is passed over, as with {missing, ca, other}.
    const Case cases[] = {
        {"SSL_CERT_FILE", ca, std::nullopt, {}, true},
        {"SSL_CERT_FILE before the places", ca, std::nullopt, {other}, true},
        {"SSL_CERT_FILE of another authority", other, std::nullopt, {ca}, false},
        {"SSL_CERT_DIR", std::nullopt, folder, {}, true},
        {"SSL_CERT_FILE before SSL_CERT_DIR", other, folder, {}, false},
        {"variables naming nothing, first place that exists",
         missing.string(),
         missing.string(),
         {missing, ca, other},
         true},
        {"places only, another authority first", std::nullopt, std::nullopt, {other, ca}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named objects, so that both settings last to the end of the round and cover the load
        // below.
        korvid::test::ScopedVariable certFile("SSL_CERT_FILE", c.certFile);
        korvid::test::ScopedVariable certDir("SSL_CERT_DIR", c.certDir);
        HttpSettings settings = httpSettings();
        settings.caBundlePlaces = c.places;
        const auto outcome = loadOverHttps(settings);
        EXPECT_EQ(outcome.result.data, c.succeeds) << outcome.result.message.value_or("");
    }
}

TEST_F(HttpsLoadTest, FailsSayingSoWhenNoCertificatesAreFound) {
    const auto missing = tree.rootPath() / "missing.pem";
    korvid::test::ScopedVariable certFile("SSL_CERT_FILE", missing.string());
    korvid::test::ScopedVariable certDir("SSL_CERT_DIR", missing.string());
    HttpSettings settings = httpSettings();
    // Replaces the list of places, so that certificates installed on the machine running the test
    // cannot make the load succeed.
    settings.caBundlePlaces = {missing};
    const auto outcome = loadOverHttps(settings);
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(
        outcome.result.message.value_or(""),
        HasSubstr("no trusted certificates found (looked at SSL_CERT_FILE, SSL_CERT_DIR, " + missing.string() + ")"));
    EXPECT_EQ(secure.requestCount("/Korvid/versions.json"), 0) << "nothing is sent unchecked";
}

} // namespace
} // namespace updater::test
