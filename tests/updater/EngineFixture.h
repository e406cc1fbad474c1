#pragma once

#include "LoopbackServer.h"
#include "TemporaryTree.h"
#include "ZipBuilder.h"

#include "updater/install/folder_lock.h"
#include "updater/model/updater.h"
#include "updater/network/curl_http_client.h"
#include "updater/network/event_loop.h"
#include "updater/package/md5.h"
#include "updater/program/update_logger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

inline LocalDateTime fixedTime() {
    return LocalDateTime{2021, 3, 4, 9, 5, 7, 123000};
}

// Runs the loop until done() holds or the time is up; whether it holds.
template <class Predicate> bool runLoopUntil(EventLoop& loop, Predicate done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        loop.runOnce(std::chrono::milliseconds(10));
    }
    return done();
}

// A fresh load of the engine's data, as delivered; nothing when it was not delivered in time.
inline std::optional<LoadOutcome> deliveredLoad(Updater& engine, EventLoop& loop, std::chrono::seconds limit) {
    std::optional<LoadOutcome> outcome;
    engine.invalidateData();
    engine.loadData([&](LoadOutcome delivered) { outcome = std::move(delivered); });
    const auto delivered = [&] { return outcome.has_value(); };
    runLoopUntil(loop, delivered, limit);
    return outcome;
}

// An update, as delivered; nothing when it was not delivered in time.
inline std::optional<Result<bool>> deliveredUpdate(Updater& engine, EventLoop& loop, std::chrono::seconds limit) {
    std::optional<Result<bool>> result;
    engine.performUpdate([&](Result<bool> delivered) { result = std::move(delivered); });
    const auto delivered = [&] { return result.has_value(); };
    runLoopUntil(loop, delivered, limit);
    return result;
}

// A plug-in tree, a loopback server and an engine over them, with the updater's real HTTP client.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr const char* installedBinary = "installed binary, build 5";

    explicit EngineFixture(const std::string& pluginFolderName = "Korvid") : tree(pluginFolderName) {
        tree.writeVersion("1.0.5", 5);
        writeFile(tree.binary(), installedBinary);
        tree.writeSettings(server.url("/Korvid/versions.json"));
    }

    HttpSettings httpSettings() const {
        HttpSettings settings;
        // Short deadlines, so a stalled or trickling server ends a test in seconds.
        settings.connectTimeout = std::chrono::seconds(5);
        settings.documentDeadline = std::chrono::seconds(3);
        settings.lowSpeedTime = lowSpeedTime;
        settings.caBundlePlaces = caBundlePlaces;
        settings.maxPackageBytes = maxPackageBytes;
        return settings;
    }

    UpdaterServices services() {
        if (!loop) {
            http = std::make_unique<CurlHttpClient>(httpSettings());
            loop = std::make_unique<EventLoop>(*http);
        }
        return UpdaterServices{
            *loop,
            logger,
            fixedTime,
            tree.workingDirectory(),
            loadDeadline,
            [this](const std::filesystem::path& from, const std::filesystem::path& to) { return moveFile(from, to); },
            [this](std::string_view call, const std::filesystem::path& path) {
                return beforeInstallCall ? beforeInstallCall(call, path) : std::error_code();
            }};
    }

    Updater& engine() {
        if (!updater) {
            updater = std::make_unique<Updater>(
                tree.rootPath(), [this](double p) { downloadProgress.push_back(p); },
                [this](double p) { extractProgress.push_back(p); }, services());
        }
        return *updater;
    }

    // A build's version record, as "version.json" and the versions document hold it.
    static nlohmann::json versionRecord(int buildNumber, const std::string& version) {
        return {
            {"version", version}, {"major", 1}, {"minor", 0}, {"revision", buildNumber}, {"buildNumber", buildNumber}};
    }

    // The "version.json" of build 1.0.N.
    static std::string versionJson(int buildNumber) {
        return versionRecord(buildNumber, "1.0." + std::to_string(buildNumber)).dump();
    }

    static nlohmann::json package(int buildNumber, const std::string& version, const std::string& binaryDigest,
                                  std::optional<std::string> link = std::nullopt,
                                  std::optional<std::string> packageDigest = std::nullopt) {
        nlohmann::json entry = {{"version", versionRecord(buildNumber, version)},
                                {"md5",
                                 {{"package", packageDigest ? nlohmann::json(*packageDigest) : nlohmann::json(nullptr)},
                                  {"windows", nullptr},
                                  {"linux", nullptr},
                                  {"macos", nullptr}}}};
        entry["md5"][systemName] = binaryDigest;
        if (link) {
            entry["link"] = *link;
        }
        return entry;
    }

    static std::string versionsDocument(const std::vector<nlohmann::json>& packages) {
        nlohmann::json document = {{"versions", nlohmann::json::array()}};
        for (const auto& entry : packages) {
            document["versions"].push_back(entry);
        }
        return document.dump();
    }

    void publish(const std::vector<nlohmann::json>& packages) {
        server.reply("/Korvid/versions.json", Reply{200, "application/json", versionsDocument(packages)});
    }

    // Publishes build 5 (installed, consistent) and build 6 with the given archive.
    void publishUpdate(const std::string& archive, std::optional<std::string> digest = std::nullopt) {
        server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive});
        publish({package(5, "1.0.5", md5Hex(installedBinary)),
                 package(6, "1.0.6", "digest-of-build-6", server.url("/Korvid/package.zip"),
                         digest.value_or(md5Hex(archive)))});
    }

    template <class Predicate> void runUntil(Predicate done) {
        // The condition may make the engine, and with it the loop, on its first look.
        ASSERT_TRUE(done() || runLoopUntil(*loop, done, deliveryDeadline)) << "the engine did not deliver";
    }

    LoadOutcome load() {
        Updater& loading = engine();
        auto outcome = deliveredLoad(loading, *loop, deliveryDeadline);
        EXPECT_TRUE(outcome.has_value()) << "the engine did not deliver";
        return outcome.value_or(LoadOutcome{});
    }

    Result<bool> update() {
        Updater& updating = engine();
        auto result = deliveredUpdate(updating, *loop, deliveryDeadline);
        EXPECT_TRUE(result.has_value()) << "the engine did not deliver";
        return result.value_or(Result<bool>{});
    }

    std::filesystem::path logFile() const { return tree.rootPath() / UpdateLogger::logFileName(fixedTime()); }
    // What keeps a second updater out while the engine lives.
    std::filesystem::path lockFile() const { return tree.pluginFolder() / FolderLock::fileName; }

    // What the engine said on the console and on standard error.
    std::string consoleText() const { return textOf(console.get()); }
    std::string errorText() const { return textOf(errors.get()); }
    static std::string textOf(std::FILE* stream) {
        std::fflush(stream);
        std::rewind(stream);
        std::string text;
        for (int c; (c = std::fgetc(stream)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    // Where the engine's client looks for this system's certificates; set before the first engine().
    std::vector<std::filesystem::path> caBundlePlaces = ca_bundle::wellKnownFiles();
    // Set before the first engine() too.
    std::uint64_t maxPackageBytes = HttpSettings{}.maxPackageBytes;
    std::chrono::milliseconds loadDeadline = std::chrono::seconds(60);
    // Set before the first engine() too.
    std::chrono::seconds lowSpeedTime{2};
    // Each rename of an install; may be changed at any time.
    FileMover moveFile = native_files::replacingMove;
    // Asked before each file-system call of an install; may be changed at any time.
    FileCallHook beforeInstallCall;
    // How long runUntil waits for the engine; benchmarks of the largest packages wait longer. An
    // install waits for the volume to reach the disk, which a busy disk makes take tens of seconds.
    std::chrono::seconds deliveryDeadline{180};
    PluginTree tree;
    LoopbackServer server;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> console{std::tmpfile(), std::fclose};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors{std::tmpfile(), std::fclose};
    UpdateLogger logger{fixedTime, console.get(), errors.get()};
    std::vector<double> downloadProgress;
    std::vector<double> extractProgress;
    std::unique_ptr<CurlHttpClient> http;
    std::unique_ptr<EventLoop> loop;
    std::unique_ptr<Updater> updater;
};

} // namespace updater::test
