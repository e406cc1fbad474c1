#include "ChildProcess.h"
#include "EngineFixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sys/wait.h>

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

std::int64_t statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::stoll(line.substr(key.size() + 1));
        }
    }
    return -1;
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

        ChildProcess child([this] {
            std::ofstream("/proc/self/clear_refs") << "5";
            const std::int64_t before = statusKilobytes("VmRSS");
            const auto outcome = load();
            const std::int64_t peak = statusKilobytes("VmHWM");
            return std::to_string(peak - before) + "\n" + outcome.result.message.value_or("");
        });
        ASSERT_EQ(child.wait(), 0) << child.output();
        const std::string& output = child.output();
        const std::int64_t growthKilobytes = std::stoll(output.substr(0, output.find('\n')));
        const std::string message = output.substr(output.find('\n') + 1);
        EXPECT_THAT(message, HasSubstr("exceeds 4194304 bytes"));
        constexpr std::int64_t capKilobytes = 4 * 1024;
        EXPECT_LT(growthKilobytes, 4 * capKilobytes) << "peak growth in KiB";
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

    ChildProcess child([this] {
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::int64_t before = statusKilobytes("VmRSS");
        const auto result = update();
        const std::int64_t peak = statusKilobytes("VmHWM");
        return std::to_string(peak - before) + "\n" + result.message.value_or("");
    });
    ASSERT_EQ(child.wait(), 0) << child.output();
    const std::string& output = child.output();
    const std::int64_t growthKilobytes = std::stoll(output.substr(0, output.find('\n')));
    EXPECT_THAT(output.substr(output.find('\n') + 1), HasSubstr("exceeds 100663296 bytes"));
    EXPECT_LT(growthKilobytes, 16 * 1024) << "peak growth in KiB";
    for (const auto& entry : std::filesystem::directory_iterator(tree.workingDirectory())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << "a cut download is not kept";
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
