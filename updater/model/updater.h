#pragma once

#include "foundation/NativeFiles.h"
#include "updater/files/file_mover.h"
#include "updater/files/part_file.h"
#include "updater/install/folder_lock.h"
#include "updater/install/install_calls.h"
#include "updater/install/leftover_cleaner.h"
#include "updater/model/json/package_info.h"
#include "updater/model/json/updater_config.h"
#include "updater/model/json/version_info.h"
#include "updater/model/json/versions.h"
#include "updater/model/result.h"
#include "updater/network/event_loop.h"
#include "updater/program/interruption_guard.h"
#include "updater/program/local_clock.h"
#include "updater/program/update_logger.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // What one load's documents and change logs may take in all.
    std::chrono::milliseconds loadDeadline{60000};
    // Every rename of an install.
    FileMover moveFile = native_files::replacingMove;
    // Asked before each file-system call of an install and of the recovery at start.
    FileCallHook beforeInstallCall{};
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

    // The change-log text one load keeps, all versions together; past it the change logs of the
    // builds farthest from the newest are left out, so no versions document can make a load hold
    // more than this of them.
    static constexpr std::size_t maxChangeLogBytes = std::size_t{16} << 20;

    // Takes the plug-in folder's lock, and with it finishes or undoes an install that a kill
    // stopped before it does anything else, logging it. Without the lock (another updater works on
    // the folder) it changes nothing, and each load tries to take it again.
    Updater(std::filesystem::path rootPath, ProgressCallback onDownloadProgress, ProgressCallback onExtractProgress,
            UpdaterServices services);

    void loadData(LoadCallback done);
    void loadLocal(ResultCallback done);
    void loadRemote(ResultCallback done);
    // Throws when the installed binary cannot be read or a matching package has no digests.
    void processData(Result<bool>& result);
    // While it runs, SIGTERM, SIGINT and SIGHUP end the attempt at a safe point with a logged
    // message; the signal is then raised again. One the program was started with ignored stays so.
    void performUpdate(ResultCallback done);
    void invalidateData();

    UpdateState state() const { return currentState; }
    const std::optional<UpdaterConfig>& config() const { return settings; }
    const std::optional<VersionInfo>& localVersion() const { return installedVersion; }
    const std::optional<Versions>& availableVersions() const { return publishedVersions; }
    const std::optional<PackageInfo>& latestPackage() const { return newestPackage; }
    // Indexed like availableVersions' packages: true where the change log was left out to stay
    // within maxChangeLogBytes.
    const std::vector<bool>& changeLogsLeftOut() const { return leftOutChangeLogs; }
    bool isRemoteLoaded() const { return publishedVersions.has_value() && newestPackage.has_value(); }
    // Why this attempt's update log could not be opened; the update goes on without it.
    const std::optional<std::string>& logProblem() const { return logFileProblem; }
    // For each install a kill stopped that could be neither finished nor undone, why: its staging
    // folder stays as it is.
    const std::vector<std::string>& interruptedInstallProblems() const { return stoppedInstallProblems; }

private:
    void readSettings();
    // Takes the folder's lock unless held, and then first of all recovers: finishes or undoes an
    // install a kill stopped. False while another updater holds the lock.
    bool lockFolderAndRecover();
    void finishOrUndoInterruptedInstalls();
    // The records that stay, and what the window says of them.
    void keepRecords(std::vector<KeptRecord> records);
    void fetchChangeLogs(std::size_t position, ResultCallback done);
    PackageInfo& changeLogPackage(std::size_t position) {
        return publishedVersions->versions[changeLogOrder[position]];
    }
    // Counts the change log at that position into the load's total; when it does not fit, it and
    // every farther one are left out, and false is returned.
    bool keepChangeLog(std::size_t position);
    void leaveOutChangeLogs(std::size_t from);
    // The client's error, or the load deadline's when that has passed.
    std::string loadError(const std::string& clientError) const;
    void chooseLatestPackage();
    void finishRemote(const ResultCallback& done, std::optional<std::string> message);
    void openLog();
    // Once the download has ended: installs it when it is whole, then ends the attempt either way.
    void installAndEndAttempt(const PackageInfo& package, DownloadOutcome outcome, PartFile& part,
                              const std::string& writeError, const ResultCallback& done);
    void install(const PackageInfo& package);
    void endAttempt(const ResultCallback& done, Result<bool> result);
    void deliver(const ResultCallback& done, Result<bool> result);

    std::filesystem::path pluginFolder() const { return rootPath.parent_path(); }
    std::filesystem::path pluginsFolder() const { return pluginFolder().parent_path(); }
    std::filesystem::path downloadFile() const { return services.workingDirectory / "update.zip"; }

    UpdateState currentState = UpdateState::dataNotLoaded;
    // Plain: without "..", though given as the working directory and "..".
    std::filesystem::path rootPath;
    ProgressCallback onDownloadProgress;
    ProgressCallback onExtractProgress;
    UpdaterServices services;
    InstallCalls installCalls;
    FolderLock folderLock;
    // Why the lock could not be taken, the load's message then.
    std::optional<std::string> lockRefusal;
    std::vector<std::string> stoppedInstallProblems;
    // Found by this update attempt before its download, for the clean-up once it installed.
    std::vector<KeptRecord> keptRecords;
    std::optional<UpdaterConfig> settings;
    // Why no settings could be used, for the remote load's message.
    std::string settingsProblem;
    std::optional<VersionInfo> installedVersion;
    std::optional<Versions> publishedVersions;
    std::optional<PackageInfo> newestPackage;
    // The packages' indices, newest build first (ties in document order, no build number last):
    // the order change logs are fetched and kept in.
    std::vector<std::size_t> changeLogOrder;
    std::size_t keptChangeLogBytes = 0;
    std::vector<bool> leftOutChangeLogs;
    // Present while an update attempt runs.
    std::optional<InterruptionGuard> interruptionGuard;
    std::optional<std::string> logFileProblem;
    std::chrono::steady_clock::time_point loadEnds;
};

} // namespace updater
