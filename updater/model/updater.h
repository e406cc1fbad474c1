#pragma once

#include "updater/model/json/package_info.h"
#include "updater/model/json/updater_config.h"
#include "updater/model/json/version_info.h"
#include "updater/model/json/versions.h"
#include "updater/model/result.h"
#include "updater/util/event_loop.h"
#include "updater/util/interruption_guard.h"
#include "updater/util/local_clock.h"
#include "updater/util/update_logger.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

enum class UpdateState { dataNotLoaded, localInconsistency, updateAvailable, upToDate };

// "UpdateState." and the value's name.
std::string toString(UpdateState state);

// What the engine is given instead of finding it itself, so tests can point it at their own
// servers, folders and time.
struct UpdaterServices {
    EventLoop& loop;
    UpdateLogger& logger;
    LocalClock clock;
    // The folder the program was started in.
    std::filesystem::path workingDirectory;
};

// What loadData delivers: its result, or the text of an error that ended the load instead.
struct LoadOutcome {
    Result<bool> result;
    std::optional<std::string> error;
};

// Decides in which state the installed plug-in is, and carries out an update.
class Updater {
public:
    using ProgressCallback = std::function<void(double)>;
    using ResultCallback = std::function<void(Result<bool>)>;
    using LoadCallback = std::function<void(LoadOutcome)>;

    Updater(std::filesystem::path rootPath, ProgressCallback onDownloadProgress, ProgressCallback onExtractProgress,
            UpdaterServices services);

    void loadData(LoadCallback done);
    void loadLocal(ResultCallback done);
    void loadRemote(ResultCallback done);
    // Throws when the installed binary cannot be read or a matching package has no digests.
    void processData(Result<bool>& result);
    // While it runs, SIGTERM, SIGINT and SIGHUP end the attempt at a safe point with a logged
    // message; the signal is then raised again.
    void performUpdate(ResultCallback done);
    void invalidateData();

    UpdateState state() const { return currentState; }
    const std::optional<UpdaterConfig>& config() const { return settings; }
    const std::optional<VersionInfo>& localVersion() const { return installedVersion; }
    const std::optional<Versions>& availableVersions() const { return publishedVersions; }
    const std::optional<PackageInfo>& latestPackage() const { return newestPackage; }
    bool isRemoteLoaded() const { return publishedVersions.has_value() && newestPackage.has_value(); }

private:
    void readSettings();
    void fetchChangeLogs(std::size_t from, ResultCallback done);
    void chooseLatestPackage();
    void finishRemote(const ResultCallback& done, std::optional<std::string> message);
    void downloaded(const PackageInfo& package, DownloadOutcome outcome, const ResultCallback& done);
    void install(const PackageInfo& package, const std::string& bytes);
    void endAttempt(const ResultCallback& done, Result<bool> result);
    void deliver(const ResultCallback& done, Result<bool> result);

    std::filesystem::path pluginFolder() const { return rootPath / ".."; }
    std::filesystem::path pluginsFolder() const { return rootPath / ".." / ".."; }
    std::filesystem::path downloadFile() const { return services.workingDirectory / "update.zip"; }

    UpdateState currentState = UpdateState::dataNotLoaded;
    std::filesystem::path rootPath;
    ProgressCallback onDownloadProgress;
    ProgressCallback onExtractProgress;
    UpdaterServices services;
    std::optional<UpdaterConfig> settings;
    // Why no settings could be used, for the remote load's message.
    std::string settingsProblem;
    std::optional<VersionInfo> installedVersion;
    std::optional<Versions> publishedVersions;
    std::optional<PackageInfo> newestPackage;
    // Present while an update attempt runs.
    std::optional<InterruptionGuard> interruptionGuard;
};

} // namespace updater
