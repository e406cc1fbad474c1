#include "EngineFixture.h"
#include "PeakMemory.h"
#include "ResettingServer.h"

#include "updater/package/zip_archive.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace updater::test {
namespace {

using ::testing::HasSubstr;

class UpdaterLimitsTest : public EngineFixture {
protected:
    static Reply trickle(const std::string& contentType, std::size_t bytes) {
        Reply reply{200, contentType, std::string(bytes, ' ')};
        reply.trickleBytesPerSecond = 2;
        return reply;
    }

    // Generous beside the test deadlines (3 s for a document, 2 s of low speed for the
    // package); a trickle that nothing stopped would take over a minute.
    static constexpr auto bound = std::chrono::seconds(15);
};

TEST_F(UpdaterLimitsTest, TricklingServersEndInAnErrorWithinTheDeadline) {
    struct Case {
        const char* name;
        bool package;
    };
    for (const Case& c : {Case{"versions document", false}, Case{"change log", false}, Case{"package", true}}) {
        SCOPED_TRACE(c.name);
        const std::string archive = ZipBuilder().file("Korvid/readme.txt", std::string(4096, 'r')).bytes();
        publishUpdate(archive);
        if (std::string(c.name) == "versions document") {
            server.reply("/Korvid/versions.json", trickle("application/json", 200));
        } else if (std::string(c.name) == "change log") {
            auto withLog = package(6, "1.0.6", "x", server.url("/Korvid/package.zip"), md5Hex(archive));
            withLog["changeLogLink"] = server.url("/Korvid/changelog.txt");
            publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
            server.reply("/Korvid/changelog.txt", trickle("text/plain", 200));
        } else {
            Reply slow = trickle("application/zip", 0);
            slow.body = archive;
            server.reply("/Korvid/package.zip", slow);
        }

        const auto start = std::chrono::steady_clock::now();
        std::optional<std::string> message;
        if (c.package) {
            ASSERT_TRUE(load().result.data);
            const auto result = update();
            EXPECT_FALSE(result.data);
            message = result.message;
            EXPECT_THAT(readFile(logFile()), HasSubstr("SEVERE"));
            EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "readme.txt"));
        } else {
            const auto outcome = load();
            EXPECT_FALSE(outcome.result.data);
            message = outcome.result.message;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
        EXPECT_THAT(message.value_or(""), HasSubstr("failed"));
    }
}

// Only a 2xx answer is the document or the package: any other is read for its message alone, so
// an endless one ends the transfer long before the cap, and a redirect is followed at once, whatever
// length either declares, and its status stands when its body ends before that length. A 2xx
// answer declaring more than its cap is refused as too large, one cut short as a partial transfer.
TEST_F(UpdaterLimitsTest, AnswersThatAreNotSuccessfulEndAfterTheirMessage) {
    maxPackageBytes = std::uint64_t{96} << 20;
    // Past both caps.
    constexpr std::size_t declared = std::size_t{200} << 20;
    struct Case {
        const char* name;
        const char* path;
        int status;
        // What the failure says; nothing for an answer that must lead to a successful update.
        const char* expected;
        // A redirect's, relative to the answer's link.
        const char* location = "";
        // The length the answer declares; 0 sends it chunked.
        std::size_t declaredLength = 0;
        // Sent instead of an endless body, the connection closed after it, short of the length declared.
        const char* shortBody = nullptr;
    };
    const std::vector<Case> cases = {
        {"versions document, 500", "/Korvid/versions.json", 500, "HTTP status 500"},
        {"versions document, 302 to it", "/Korvid/versions.json", 302, nullptr, "../moved/Korvid/versions.json"},
        {"change log, 404", "/Korvid/changelog.txt", 404, "HTTP status 404"},
        {"package, 404", "/Korvid/package.zip", 404, "HTTP status 404"},
        {"package, 500", "/Korvid/package.zip", 500, "HTTP status 500"},
        {"package, 302 to it", "/Korvid/package.zip", 302, nullptr, "/moved/Korvid/package.zip"},
        {"versions document, 404 declaring more than its cap", "/Korvid/versions.json", 404, "HTTP status 404", "",
         declared},
        {"versions document, 302 declaring more than its cap", "/Korvid/versions.json", 302, nullptr,
         "/moved/Korvid/versions.json", declared},
        {"change log, 404 declaring more than its cap", "/Korvid/changelog.txt", 404, "HTTP status 404", "", declared},
        {"package, 404 declaring more than its cap", "/Korvid/package.zip", 404, "HTTP status 404", "", declared},
        {"package, 302 declaring more than its cap", "/Korvid/package.zip", 302, nullptr, "/moved/Korvid/package.zip",
         declared},
        {"versions document, 200 declaring more than its cap", "/Korvid/versions.json", 200,
         "the answer exceeds 4194304 bytes", "", declared},
        {"package, 200 declaring more than its cap", "/Korvid/package.zip", 200, "the answer exceeds 100663296 bytes",
         "", declared},
        {"versions document, 404 cut short", "/Korvid/versions.json", 404, "HTTP status 404: Not here", "", 4096,
         "Not here\n"},
        {"versions document, 503 cut short", "/Korvid/versions.json", 503, "HTTP status 503: Busy", "", 4096, "Busy"},
        {"change log, 404 cut short", "/Korvid/changelog.txt", 404, "HTTP status 404: Not here", "", 4096,
         "Not here\n"},
        {"package, 404 cut short", "/Korvid/package.zip", 404, "HTTP status 404: Not here", "", 4096, "Not here\n"},
        {"package, 503 cut short", "/Korvid/package.zip", 503, "HTTP status 503: Busy", "", 4096, "Busy"},
        {"package, 503 cut short before its body", "/Korvid/package.zip", 503, "HTTP status 503", "", 4096, ""},
        {"package, 302 cut short before its body", "/Korvid/package.zip", 302, nullptr, "/moved/Korvid/package.zip",
         4096, ""},
        {"versions document, 200 cut short", "/Korvid/versions.json", 200, "Transferred a partial file", "", 4096, "{"},
        {"package, 200 cut short", "/Korvid/package.zip", 200, "Transferred a partial file", "", 4096, "PK"},
    };
    const std::string archive = ZipBuilder().file("Korvid/readme.txt", "new read-me").bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto withLog = package(6, "1.0.6", "x", server.url("/Korvid/package.zip"), md5Hex(archive));
        withLog["changeLogLink"] = server.url("/Korvid/changelog.txt");
        const std::string document = versionsDocument({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
        for (const auto& [path, body] : {std::pair{"/Korvid/versions.json", document},
                                         std::pair{"/Korvid/changelog.txt", std::string("Fixed things.")},
                                         std::pair{"/Korvid/package.zip", archive}}) {
            server.reply(path, Reply{200, "application/octet-stream", body});
            server.reply(std::string("/moved") + path, Reply{200, "application/octet-stream", body});
        }
        Reply answer{c.status, "text/html", c.shortBody != nullptr ? c.shortBody : ""};
        answer.endless = c.shortBody == nullptr;
        answer.location = c.location;
        answer.declaredLength = c.declaredLength;
        server.reply(c.path, answer);

        const bool isPackage = std::string(c.path).ends_with(".zip");
        auto outcome = load();
        if (isPackage) {
            ASSERT_TRUE(outcome.result.data) << outcome.result.message.value_or("");
            outcome.result = update();
        }
        if (c.expected == nullptr) {
            EXPECT_TRUE(outcome.result.data) << outcome.result.message.value_or("");
            EXPECT_TRUE(!isPackage || readFile(tree.pluginFolder() / "readme.txt") == "new read-me");
        } else {
            EXPECT_FALSE(outcome.result.data);
            EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr(c.expected));
        }
        for (const auto& entry : std::filesystem::directory_iterator(tree.workingDirectory())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << "no error body is kept";
        }
    }
}

// A server that resets the connection partway through an answer: one that is not 2xx keeps its
// status and the message it sent, a 2xx one is a failed transfer.
TEST_F(UpdaterLimitsTest, AnswersCutByAResetKeepTheirStatusUnlessSuccessful) {
    struct Case {
        const char* name;
        bool package;
        const char* statusLine;
        const char* expected;
    };
    const std::string archive = ZipBuilder().file("Korvid/readme.txt", "new read-me").bytes();
    server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive});
    for (const Case& c : {Case{"change log, 404", false, "404 Not Found", "HTTP status 404: Not here"},
                          Case{"package, 503", true, "503 Service Unavailable", "HTTP status 503: Not here"},
                          Case{"change log, 200", false, "200 OK", "Failure when receiving data from the peer"},
                          Case{"package, 200", true, "200 OK", "Failure when receiving data from the peer"}}) {
        SCOPED_TRACE(c.name);
        const ResettingServer resetting(fmt::format(
            "HTTP/1.1 {}\r\nContent-Type: text/plain\r\nContent-Length: 4096\r\n\r\nNot here\n", c.statusLine));
        auto newer = package(6, "1.0.6", "x",
                             c.package ? resetting.url("/Korvid/package.zip") : server.url("/Korvid/package.zip"),
                             md5Hex(archive));
        if (!c.package) {
            newer["changeLogLink"] = resetting.url("/Korvid/changelog.txt");
        }
        publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});

        auto outcome = load();
        if (c.package) {
            ASSERT_TRUE(outcome.result.data) << outcome.result.message.value_or("");
            outcome.result = update();
        }
        EXPECT_FALSE(outcome.result.data);
        EXPECT_THAT(outcome.result.message.value_or(""), HasSubstr(c.expected));
    }
}

// Peak memory is measured in a child of its own, whose high-water mark starts from where it is.
TEST_F(UpdaterLimitsTest, EndlessDocumentStopsAtItsCapWithoutGrowingPastIt) {
    for (const char* path : {"/Korvid/versions.json", "/Korvid/changelog.txt"}) {
        SCOPED_TRACE(path);
        auto withLog = package(6, "1.0.6", "x");
        withLog["changeLogLink"] = server.url("/Korvid/changelog.txt");
        publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
        Reply endless{200, std::string(path).ends_with(".json") ? "application/json" : "text/plain"};
        endless.endless = true;
        server.reply(path, endless);

        const PeakGrowth growth = peakGrowthOf([this] { return load().result.message.value_or(""); });
        EXPECT_THAT(growth.output, HasSubstr("exceeds 4194304 bytes"));
        constexpr std::int64_t capKilobytes = 4 * 1024;
        EXPECT_LT(growth.kilobytes, 4 * capKilobytes) << "peak growth in KiB";
    }
}

// Received into its file, not memory: the cap is lowered here so the case ends soon, and the
// growth allowed is far below it.
TEST_F(UpdaterLimitsTest, EndlessPackageStopsAtItsCapWithMemoryBounded) {
    maxPackageBytes = std::uint64_t{96} << 20;
    publishUpdate(ZipBuilder().file("Korvid/readme.txt", "x").bytes());
    Reply endless{200, "application/zip"};
    endless.endless = true;
    server.reply("/Korvid/package.zip", endless);
    ASSERT_TRUE(load().result.data);

    const PeakGrowth growth = peakGrowthOf([this] { return update().message.value_or(""); });
    EXPECT_THAT(growth.output, HasSubstr("exceeds 100663296 bytes"));
    EXPECT_LT(growth.kilobytes, 16 * 1024) << "peak growth in KiB";
    for (const auto& entry : std::filesystem::directory_iterator(tree.workingDirectory())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << "a cut download is not kept";
    }
}

// A versions document may list any number of versions, each with a change log at its cap: the load
// keeps the newest builds' change logs up to its total and requests none past it, whatever order
// the document lists them in.
TEST_F(UpdaterLimitsTest, ManyChangeLogsKeepAtMostTheLoadsTotalWithMemoryBounded) {
    constexpr int builds = 250;
    constexpr std::size_t logBytes = std::size_t{4} << 20;
    server.reply("/Korvid/changelog.txt", Reply{200, "text/plain", std::string(logBytes, 'c')});
    std::vector<nlohmann::json> packages = {package(5, "1.0.5", md5Hex(installedBinary))};
    for (int build = 6; build < 6 + builds; ++build) {
        auto withLog = package(build, "1.0." + std::to_string(build), "x");
        withLog["changeLogLink"] = server.url("/Korvid/changelog.txt?build=" + std::to_string(build));
        packages.push_back(withLog);
    }
    publish(packages);

    const PeakGrowth growth = peakGrowthOf([this] {
        const auto outcome = load();
        std::size_t keptBytes = 0;
        std::string keptBuilds;
        for (const PackageInfo& published : engine().availableVersions()->versions) {
            if (published.changeLog) {
                keptBytes += published.changeLog->size();
                keptBuilds += fmt::format(" {}", *published.version->buildNumber);
            }
        }
        return fmt::format("{} {}\n{}{}", outcome.result.data, keptBytes, keptBuilds.substr(1),
                           outcome.result.message.value_or(""));
    });
    const int kept = static_cast<int>(Updater::maxChangeLogBytes / logBytes);
    std::string newestBuilds;
    for (int build = 6 + builds - kept; build < 6 + builds; ++build) {
        newestBuilds += fmt::format(" {}", build);
    }
    EXPECT_EQ(growth.output, fmt::format("true {}\n{}", kept * logBytes, newestBuilds.substr(1)));
    EXPECT_EQ(server.requestCount("/Korvid/changelog.txt"), kept + 1);
    constexpr std::int64_t totalKilobytes = Updater::maxChangeLogBytes >> 10;
    // The kept total, one change log being received and the documents.
    EXPECT_LT(growth.kilobytes, 3 * totalKilobytes) << "peak growth in KiB";
}

// At the cap the directory is read as ever; one entry more makes the package damaged before its
// directory is read, and before anything is written. So does an end record that counts the entries
// modulo 65536, as some tools write it, which a reader that trusted the directory would read whole.
TEST_F(UpdaterLimitsTest, EntriesPastTheCapMakeThePackageDamaged) {
    const auto packageOf = [](std::uint64_t entries) {
        ZipBuilder builder;
        for (std::uint64_t i = 0; i + 1 < entries; ++i) {
            // Short, so the names stay within their total at the cap.
            builder.file("Korvid/" + std::to_string(i % 100) + "/" + std::to_string(i), "");
        }
        return builder.file("Korvid/readme.txt", "new read-me").bytes();
    };
    EXPECT_EQ(ZipArchive(openAsFile(packageOf(ZipArchive::maxEntries))).entries().size(), ZipArchive::maxEntries);

    const std::string pastTheCap = packageOf(ZipArchive::maxEntries + 2);
    struct Case {
        const char* name;
        std::string archive;
        const char* message;
    };
    for (const Case& c : {Case{"counted in ZIP64 end records", pastTheCap,
                               "The downloaded package is damaged: it holds more than 65535 entries."},
                          Case{"counted modulo 65536", withEntryCount(pastTheCap, 1),
                               "The downloaded package is damaged: its directory holds more entries than its end "
                               "record counts (1)."}}) {
        SCOPED_TRACE(c.name);
        publishUpdate(c.archive);
        ASSERT_TRUE(load().result.data);
        const PeakGrowth growth = peakGrowthOf([this] { return update().message.value_or(""); });
        EXPECT_EQ(growth.output, c.message);
        EXPECT_LT(growth.kilobytes, 16 * 1024) << "peak growth in KiB: the directory is not read";
        EXPECT_NE(readFile(logFile()).find("SEVERE"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "0"));
        EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "readme.txt"));
    }
}

// Only the end records count the entries: what the entries hold never does.
TEST_F(UpdaterLimitsTest, APackageWhoseDataLooksLikeDirectoryRecordsInstalls) {
    std::string signatures;
    for (int i = 0; i < 70000; ++i) {
        signatures += std::string("PK\x01\x02", 4);
    }
    const std::string archive = ZipBuilder()
                                    .file("Korvid/version.json", R"({"version": "1.0.6", "buildNumber": 6})")
                                    .file("Korvid/lin_x64/Korvid.xpl", "new binary")
                                    .stored("Korvid/presets/nested.zip", signatures)
                                    .file("Korvid/readme.txt", "new read-me")
                                    .folder("Korvid/docs/")
                                    .bytes();
    publishUpdate(archive);
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.pluginFolder() / "presets" / "nested.zip"), signatures);
    EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), "new read-me");
}

// The count is checked against the directory before it is read, and the two end records against
// each other; a ZIP64 record that agrees is read like the other.
TEST_F(UpdaterLimitsTest, EndRecordsThatDisagreeMakeThePackageDamaged) {
    const std::string archive = ZipBuilder()
                                    .file("Korvid/version.json", R"({"version": "1.0.6", "buildNumber": 6})")
                                    .file("Korvid/lin_x64/Korvid.xpl", "new binary")
                                    .file("Korvid/presets/new.kvd.json", "{}")
                                    .file("Korvid/readme.txt", "new read-me")
                                    .folder("Korvid/docs/")
                                    .bytes();
    struct Case {
        const char* name;
        std::string archive;
        // Nothing for a package that installs.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"one entry fewer", withEntryCount(archive, 4),
         "The downloaded package is damaged: its directory holds more entries than its end record counts (4)."},
        {"one entry more", withEntryCount(archive, 6),
         "The downloaded package is damaged: its directory holds fewer entries than its end record counts (6)."},
        {"ZIP64 records past the cap", withZip64EndRecords(archive, 70000),
         "The downloaded package is damaged: it holds more than 65535 entries."},
        {"ZIP64 records that disagree with the other", withZip64EndRecords(archive, 5, 4),
         "The downloaded package is damaged: its ZIP64 end record and its end record disagree."},
        {"ZIP64 records that agree", withZip64EndRecords(archive, 5), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tree.pluginFolder() / "readme.txt");
        publishUpdate(c.archive);
        ASSERT_TRUE(load().result.data);
        const auto result = update();
        if (c.message == nullptr) {
            EXPECT_TRUE(result.data) << result.message.value_or("");
            EXPECT_EQ(readFile(tree.pluginFolder() / "readme.txt"), "new read-me");
            continue;
        }
        EXPECT_EQ(result.message.value_or(""), c.message);
        EXPECT_FALSE(std::filesystem::exists(tree.pluginFolder() / "readme.txt"));
        EXPECT_NE(readFile(logFile()).find("SEVERE"), std::string::npos);
    }
}

// Each slow change log stays within its own deadline; together they pass the load's.
TEST_F(UpdaterLimitsTest, SlowChangeLogsShareOneDeadlineForTheLoad) {
    loadDeadline = std::chrono::milliseconds(2500);
    std::vector<nlohmann::json> packages = {package(5, "1.0.5", md5Hex(installedBinary))};
    for (int build = 6; build <= 10; ++build) {
        auto slow = package(build, "1.0." + std::to_string(build), "x");
        const std::string path = "/Korvid/changelog-" + std::to_string(build) + ".txt";
        slow["changeLogLink"] = server.url(path);
        server.reply(path, Reply{200, "text/plain", "Fixed things.", true, std::chrono::milliseconds(1000)});
        packages.push_back(slow);
    }
    publish(packages);
    const auto outcome = load();
    EXPECT_FALSE(outcome.result.data);
    EXPECT_THAT(outcome.result.message.value_or(""),
                HasSubstr("The update server did not deliver the version data within 2.5 seconds."));
    EXPECT_EQ(engine().state(), UpdateState::dataNotLoaded);
}

} // namespace
} // namespace updater::test
