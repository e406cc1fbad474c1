/*
 * Finds out whether the installed plug-in matches a published build, and downloads and installs
 * the newest one on request. Taking the folder lock comes before anything else, because the first
 * successful take also finishes or undoes installs that were stopped half-way. A load reads the
 * local version file and the published list side by side and compares them once both are in. An
 * update then works on the newest package that load chose: download to a part file, digest check,
 * unpacking, cleaning up. Results reach the caller through callbacks, and failures arrive there as
 * messages.
 */
#include "updater/model/updater.h"

#include "updater/files/link_walk.h"
#include "updater/files/no_link_reading.h"
#include "updater/files/plain_path.h"
#include "updater/files/utf8_path.h"
#include "updater/install/interrupted_install.h"
#include "updater/install/leftover_cleaner.h"
#include "updater/model/change_log_fetch.h"
#include "updater/model/package_installer.h"
#include "updater/model/update_failure.h"
#include "updater/network/link_policy.h"
#include "updater/package/md5.h"
#include "updater/package/zip_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace updater {
namespace {

// The pointer to member picks which of a published build's digests belongs to this platform, so
// processData compares the binary without a branch for each system.
struct Platform {
    const char* binary;
    std::optional<std::string> PackageHashes::*digest;
};

// Empty on a system without a known binary; processData then reports "Unsupported platform" before
// it looks at any build.
std::optional<Platform> installedPlatform() {
#if defined(_WIN32)
    return Platform{"win_x64/Korvid.xpl", &PackageHashes::windows};
#elif defined(__linux__)
    return Platform{"lin_x64/Korvid.xpl", &PackageHashes::linux};
#else
    return std::nullopt;
#endif
}

// Asked only where installedPlatform is empty, so Windows and Linux need no branch of their own.
const char* operatingSystemName() {
#if defined(__APPLE__)
    return "macos";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "unknown";
#endif
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The input stream is tested, not the text stream: an empty file sets the fail bit of the text
    // stream alone, so it comes back as an empty string and is then refused by the JSON parser. A
    // file that cannot be opened throws here.
    if (!in) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    return text.str();
}

// What a user meets of a publication that is half uploaded or damaged: the updater's own words first.
constexpr const char* damagedVersions = "The published list of versions is damaged or incomplete (it may be in the "
                                        "middle of an upload). Please try again later.";
constexpr const char* missingPackage = "The update package is not on the update server: the publication is "
                                       "incomplete (it may be in the middle of an upload). Please try again later.";

// Three cases: an answer already parsed to an object is used as it is, one without parsed JSON has
// its text parsed here, and parsed JSON that is not an object is an invalid response.
Versions readVersions(const HttpAnswer& answer) {
    if (answer.json && answer.json->is_object()) {
        return Versions::fromJson(*answer.json);
    }
    if (!answer.json) {
        try {
            // Only a syntax error gets the sentence about a damaged list. What else fromJson may
            // throw goes on to loadRemote's handler with its own text.
            return Versions::fromJson(nlohmann::json::parse(answer.text));
        } catch (const nlohmann::json::parse_error& failure) {
            throw std::runtime_error(fmt::format("{} ({})", damagedVersions, failure.what()));
        }
    }
    throw std::runtime_error("Invalid server response: " + answer.describe());
}

// The client's text, after the updater's own sentence for a package the server does not have.
std::string downloadError(const DownloadOutcome& outcome) {
    constexpr long notFound = 404;
    constexpr long gone = 410;
    if (outcome.status == notFound || outcome.status == gone) {
        return fmt::format("{} ({})", missingPackage, outcome.error);
    }
    return outcome.error;
}

// Newest build first, so the change logs a user reads first are the ones kept.
std::vector<std::size_t> newestFirst(const std::vector<PackageInfo>& packages) {
    // Holds indexes into packages instead of sorted copies, so the published list keeps its own
    // order.
    std::vector<std::size_t> order(packages.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    const auto buildOf = [&packages](std::size_t index) {
        const auto& version = packages[index].version;
        // A package without a build number sorts as the smallest value, hence last. Builds 3, none
        // and 7 give the order 2, 0, 1.
        return version && version->buildNumber ? *version->buildNumber : std::numeric_limits<std::int64_t>::min();
    };
    // Stable, so packages with equal build numbers stay in the order they were published.
    std::stable_sort(order.begin(), order.end(),
                     [&buildOf](std::size_t a, std::size_t b) { return buildOf(a) > buildOf(b); });
    return order;
}

bool hasChangeLog(const PackageInfo& package) {
    // A text that is present counts even when it is empty; an empty link does not.
    return package.changeLog || (package.changeLogLink && !package.changeLogLink->empty());
}

} // namespace

std::string toString(UpdateState state) {
    static constexpr std::array<const char*, 4> names = {"dataNotLoaded", "localInconsistency", "updateAvailable",
                                                         "upToDate"};
    // The names are found by the enumerator's value, so their order must follow UpdateState; a
    // value past the last name makes at() throw.
    return std::string("UpdateState.") + names.at(static_cast<std::size_t>(state));
}

// Members are initialised in the order of their declaration, and folderLock needs rootPath, as
// installCalls needs services. The member is named through "this" because the parameter of the
// same name has already been moved from.
Updater::Updater(std::filesystem::path rootPath, ProgressCallback onDownloadProgress,
                 ProgressCallback onExtractProgress, UpdaterServices services)
    : rootPath(plainPath(rootPath)), onDownloadProgress(std::move(onDownloadProgress)),
      onExtractProgress(std::move(onExtractProgress)), services(std::move(services)),
      installCalls(this->services.moveFile, this->services.beforeInstallCall), folderLock(pluginFolder()) {
    invalidateData();
    lockFolderAndRecover();
    readSettings();
}

bool Updater::lockFolderAndRecover() {
    // Recovery runs just once for each time the lock is taken: a later load or update that finds
    // it held goes straight on.
    if (folderLock.held()) {
        return true;
    }
    auto refusal = folderLock.take();
    if (refusal) {
        // On the console too, once, however often the window's loads try again.
        if (refusal != lockRefusal) {
            services.logger.severe(*refusal);
        }
        lockRefusal = std::move(refusal);
        return false;
    }
    lockRefusal.reset();
    finishOrUndoInterruptedInstalls();
    return true;
}

void Updater::finishOrUndoInterruptedInstalls() {
    // Without this check every start would open an update log even though there is nothing to
    // report.
    if (InterruptedInstall::findIn(pluginFolder()).empty()) {
        return;
    }
    // Said in an update log of its own: it ends the attempt that was killed.
    openLog();
    stoppedInstallProblems = InterruptedInstall::finishOrUndoAll(pluginFolder(), services.logger, installCalls);
    services.logger.closeFile();
}

// The problems shown are rebuilt from the records, so a record that is gone takes its sentence
// with it.
void Updater::keepRecords(std::vector<KeptRecord> records) {
    keptRecords = std::move(records);
    stoppedInstallProblems.clear();
    for (const KeptRecord& record : keptRecords) {
        stoppedInstallProblems.push_back(record.sentence);
    }
}

void Updater::readSettings() {
    const std::filesystem::path& start = services.workingDirectory;
    // The outermost folder is tried first. From /a/b/c the order is /a/updater.json,
    // /a/b/updater.json, /a/b/c/updater.json.
    const std::array<std::filesystem::path, 3> candidates = {start / ".." / ".." / "updater.json",
                                                             start / ".." / "updater.json", start / "updater.json"};
    for (const auto& candidate : candidates) {
        std::error_code error;
        // With the error code given, a place that cannot be examined counts as having no file, and
        // the next one is tried instead of an exception leaving the constructor.
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        // The first existing file decides; one that cannot be used counts as no settings, and
        // the remote load says why.
        try {
            settings = UpdaterConfig::fromJson(nlohmann::json::parse(readWholeFile(candidate)));
        } catch (const std::exception& failure) {
            settingsProblem =
                fmt::format("The updater settings {} cannot be used: {}", candidate.string(), failure.what());
            services.logger.severe(settingsProblem);
        }
        return;
    }
    settingsProblem = "No updater settings found: \"updater.json\" is missing.";
}

// Makes the next loadData fetch everything again. The settings, the folder lock and the kept
// records stay.
void Updater::invalidateData() {
    currentState = UpdateState::dataNotLoaded;
    installedVersion.reset();
    publishedVersions.reset();
    newestPackage.reset();
    leftOutChangeLogs.clear();
}

void Updater::deliver(const ResultCallback& done, Result<bool> result) {
    // Posted, so the callback runs from the loop and not inside the call that asked for it. Both
    // values are captured as copies because the caller's may be gone by then.
    services.loop.post([done, result = std::move(result)] { done(result); });
}

void Updater::loadData(LoadCallback done) {
    if (!lockFolderAndRecover()) {
        currentState = UpdateState::dataNotLoaded;
        // The refusal is copied now, since another try at the lock may change lockRefusal before
        // the loop gets here.
        services.loop.post([done, refusal = *lockRefusal] {
            done(LoadOutcome{Result<bool>{refusal, false}, std::nullopt});
        });
        return;
    }
    // Everything is still there from an earlier load, so success is reported without asking the
    // server and currentState stays as it was.
    if (installedVersion && publishedVersions && newestPackage) {
        services.loop.post([done] { done(LoadOutcome{Result<bool>{std::nullopt, true}, std::nullopt}); });
        return;
    }
    struct Loads {
        std::optional<Result<bool>> local;
        std::optional<Result<bool>> remote;
    };
    // Shared by both callbacks, which run after this function has returned.
    auto loads = std::make_shared<Loads>();
    // Called after each half and does nothing until the second one is in, so the order in which
    // they finish does not matter.
    auto whenBoth = [this, loads, done] {
        if (!loads->local || !loads->remote) {
            return;
        }
        LoadOutcome outcome{Result<bool>{std::nullopt, true}, std::nullopt};
        // The local result is looked at first: when both halves fail, its message is the one
        // shown.
        for (const auto& part : {*loads->local, *loads->remote}) {
            if (part.message) {
                outcome.result = Result<bool>{part.message, false};
                currentState = UpdateState::dataNotLoaded;
                done(outcome);
                return;
            }
        }
        try {
            processData(outcome.result);
        } catch (const std::exception& failure) {
            // What processData throws travels in outcome.error, apart from the message, which
            // carries failed loads and an unsupported platform.
            outcome.error = failure.what();
        }
        done(outcome);
    };
    loadLocal([loads, whenBoth](Result<bool> result) {
        loads->local = std::move(result);
        whenBoth();
    });
    loadRemote([loads, whenBoth](Result<bool> result) {
        loads->remote = std::move(result);
        whenBoth();
    });
}

void Updater::loadLocal(ResultCallback done) {
    services.loop.post([this, done] {
        Result<bool> result;
        const std::filesystem::path versionFile = pluginFolder() / "version.json";
        try {
            if (!std::filesystem::exists(versionFile)) {
                result.message = "Version file not found";
            } else {
                VersionInfo version = VersionInfo::fromJson(nlohmann::json::parse(readWholeFile(versionFile)));
                // Without a build number nothing can be compared, so the installation is unknown.
                if (!version.buildNumber) {
                    throw std::runtime_error("The version file \"version.json\" has no \"buildNumber\"");
                }
                services.logger.console(fmt::format("local version: {}, {}", printable(version.version.value_or("")),
                                                    *version.buildNumber));
                installedVersion = std::move(version);
                result.data = true;
            }
        } catch (const std::exception& failure) {
            result.message = failure.what();
        }
        // data turns true only after installedVersion is set, so any failure above also drops a
        // version kept from an earlier load.
        if (!result.data) {
            installedVersion.reset();
            if (!result.message) {
                result.message = "Unknown error encountered while loading version file.";
            }
        }
        done(result);
    });
}

void Updater::loadRemote(ResultCallback done) {
    // Cleared before the settings are looked at, so a load that fails leaves no older list that
    // could be taken for the current one.
    publishedVersions.reset();
    newestPackage.reset();
    leftOutChangeLogs.clear();
    if (!settings) {
        deliver(done, Result<bool>{settingsProblem, false});
        return;
    }
    // One deadline covers the list and every change log after it. With 60 seconds in all, a list
    // that takes 50 leaves 10 for the change logs together.
    loadEnds = std::chrono::steady_clock::now() + services.loadDeadline;
    services.loop.httpClient().get(settings->versionsInfoLink, loadEnds, [this, done](HttpOutcome outcome) {
        try {
            if (!outcome.answer) {
                throw std::runtime_error(loadError(outcome.error));
            }
            publishedVersions = readVersions(*outcome.answer);
            changeLogOrder = newestFirst(publishedVersions->versions);
            keptChangeLogBytes = 0;
            // Indexed by the package's place in the published list, not by its position in
            // changeLogOrder.
            leftOutChangeLogs.assign(changeLogOrder.size(), false);
            fetchChangeLogs(0, done);
        } catch (const std::exception& failure) {
            finishRemote(done, failure.what());
        }
    });
}

// Fetches one change log at a time. Builds without a link are handled in the loop; a link starts a
// fetch and returns, and its callback comes back here for the next position. Past the last
// position the newest package is chosen and the load ends.
void Updater::fetchChangeLogs(std::size_t position, ResultCallback done) {
    for (; position < changeLogOrder.size(); ++position) {
        const auto& link = changeLogPackage(position).changeLogLink;
        if (link && !link->empty()) {
            fetchChangeLog(services.loop.httpClient(), *link, loadEnds,
                           [this, position, done](FetchedChangeLog fetched) {
                               // One change log that cannot be fetched fails the whole remote
                               // load. A fetch that brings neither error nor text leaves the text
                               // from the list in place.
                               if (fetched.error) {
                                   finishRemote(done, loadError(*fetched.error));
                                   return;
                               }
                               if (fetched.text) {
                                   auto& changeLog = changeLogPackage(position).changeLog;
                                   changeLog = std::move(fetched.text);
                                   // Received into a buffer grown by doubling: what is kept holds the text alone.
                                   changeLog->shrink_to_fit();
                               }
                               // Once the limit is passed, the position after the last build skips
                               // the loop, so the older links are not fetched.
                               fetchChangeLogs(keepChangeLog(position) ? position + 1 : changeLogOrder.size(), done);
                           });
            return;
        }
        if (!keepChangeLog(position)) {
            break;
        }
    }
    try {
        chooseLatestPackage();
        finishRemote(done, std::nullopt);
    } catch (const std::exception& failure) {
        finishRemote(done, failure.what());
    }
}

bool Updater::keepChangeLog(std::size_t position) {
    const auto& changeLog = changeLogPackage(position).changeLog;
    const std::size_t bytes = changeLog ? changeLog->size() : 0;
    // The first text that does not fit ends the keeping, even if an older, smaller one would fit.
    // With a limit of 100 bytes and texts of 60, 50 and 10, the first is kept and the other two
    // are left out.
    if (keptChangeLogBytes + bytes > maxChangeLogBytes) {
        leaveOutChangeLogs(position);
        return false;
    }
    keptChangeLogBytes += bytes;
    return true;
}

void Updater::leaveOutChangeLogs(std::size_t from) {
    std::size_t count = 0;
    for (std::size_t position = from; position < changeLogOrder.size(); ++position) {
        PackageInfo& package = changeLogPackage(position);
        // Asked before the text is dropped: a build whose change log came in the list without a
        // link would otherwise look as if it had none. Builds without a change log are neither
        // marked nor counted.
        if (hasChangeLog(package)) {
            package.changeLog.reset();
            leftOutChangeLogs[changeLogOrder[position]] = true;
            ++count;
        }
    }
    services.logger.info(fmt::format("The change logs of the {} oldest builds are left out: with those of newer "
                                     "builds they would pass the {} bytes one load keeps.",
                                     count, maxChangeLogBytes));
}

std::string Updater::loadError(const std::string& clientError) const {
    // Before the deadline the client's own text is the better reason. After it, that text is
    // likely just the result of running out of time, so it goes in brackets behind the updater's
    // sentence.
    if (std::chrono::steady_clock::now() < loadEnds) {
        return clientError;
    }
    // As a double, so a deadline of 1500 milliseconds is shown as 1.5 seconds.
    const auto seconds = std::chrono::duration<double>(services.loadDeadline).count();
    return fmt::format("The update server did not deliver the version data within {:g} seconds. Please try again "
                       "later. ({})",
                       seconds, clientError);
}

void Updater::chooseLatestPackage() {
    // Starting at -1 lets build 0 be chosen and passes over negative numbers.
    std::int64_t best = -1;
    std::optional<PackageInfo> latest;
    for (const PackageInfo& package : publishedVersions->versions) {
        if (!package.version) {
            throw std::runtime_error("A published package has no \"version\" record");
        }
        // A package without a build number can never be compared, so it is never the newest.
        const auto& buildNumber = package.version->buildNumber;
        // Strictly greater, so among equal builds the first published stays: of 7, 9 and 9 it is
        // the first 9. If no package qualifies, newestPackage ends up empty.
        if (buildNumber && *buildNumber > best) {
            best = *buildNumber;
            latest = package;
        }
    }
    newestPackage = std::move(latest);
}

void Updater::finishRemote(const ResultCallback& done, std::optional<std::string> message) {
    Result<bool> result{std::move(message), isRemoteLoaded()};
    // A load that ended without a message but also without data still needs a text, because
    // loadData recognises a failure by its message.
    if (!result.data && !result.message) {
        result.message = "Unknown error encountered while fetching latest version data.";
    }
    done(result);
}

// Needs both loads to have succeeded: it reads the installed build number and the newest package
// without testing them.
void Updater::processData(Result<bool>& result) {
    const auto platform = installedPlatform();
    if (!platform) {
        currentState = UpdateState::dataNotLoaded;
        result.data = false;
        result.message = std::string("Unsupported platform: ") + operatingSystemName();
        return;
    }
    const PackageInfo* firstMatch = nullptr;
    for (const PackageInfo& package : publishedVersions->versions) {
        if (package.version && package.version->buildNumber == installedVersion->buildNumber) {
            firstMatch = &package;
            break;
        }
    }
    bool consistent = false;
    const std::filesystem::path binary = pluginFolder() / platform->binary;
    // A build that is not in the published list, or a binary that is not on disk, leaves
    // consistent false.
    if (firstMatch != nullptr && std::filesystem::exists(binary)) {
        if (!firstMatch->md5) {
            throw std::runtime_error(
                fmt::format("The published build {} has no \"md5\" record", *installedVersion->buildNumber));
        }
        // A digest missing for this platform equals no text, so it counts as a mismatch.
        consistent = (*firstMatch->md5.*platform->digest) == md5HexOfFile(binary);
    }
    // Inconsistency is decided first, so a damaged installation is reported as such even when a
    // newer build exists. Otherwise an intact build 120 with 125 published gives updateAvailable,
    // and an intact 125 gives upToDate.
    if (!consistent) {
        currentState = UpdateState::localInconsistency;
    } else if (*installedVersion->buildNumber < *newestPackage->version->buildNumber) {
        currentState = UpdateState::updateAvailable;
    } else {
        currentState = UpdateState::upToDate;
    }
}

void Updater::performUpdate(ResultCallback done) {
    if (!isRemoteLoaded()) {
        deliver(done, Result<bool>{"Update data unavailable", false});
        return;
    }
    if (!lockFolderAndRecover()) {
        deliver(done, Result<bool>{lockRefusal, false});
        return;
    }
    // Signals are held back from here on. Each way out below must go through endAttempt, which
    // releases the guard and closes the log.
    interruptionGuard.emplace();
    openLog();
    // Comes after openLog so that what is recovered or removed is told in this attempt's log, and
    // before the download so that it starts from a tidied folder.
    keepRecords(recoverAndRemoveLeftovers(pluginFolder(), services.logger, installCalls));
    services.logger.info("Downloading update...");
    // A copy, so the attempt does not depend on documents a refresh may drop.
    const PackageInfo package = *newestPackage;
    if (!package.link || package.link->empty()) {
        // A change log need not be UTF-8; the record is logged with such bytes replaced.
        const std::string record = package.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        services.logger.severe("invalid package detected: " + record);
        endAttempt(done, Result<bool>{"Invalid package link", false});
        return;
    }
    // The link comes from the published list, so it is tested before any request is made with it.
    if (auto reason = link_policy::refusal(*package.link)) {
        services.logger.severe(fmt::format("Refused package link: {}", *reason));
        endAttempt(done, Result<bool>{"The update package's link was refused: it must use HTTPS.", false});
        return;
    }
    std::shared_ptr<PartFile> part;
    try {
        // Checked from the plug-ins folder down, because a link at any step would send the written
        // bytes somewhere else.
        if (auto link = firstLinkBelow(pluginsFolder(), downloadFile())) {
            throw std::runtime_error(fmt::format("Cannot download the update: {} is a link, which the updater never "
                                                 "writes through.",
                                                 printable(link->string())));
        }
        part = std::make_shared<PartFile>(downloadFile());
    } catch (const std::exception& failure) {
        services.logger.severe(failure.what());
        endAttempt(done, Result<bool>{failure.what(), false});
        return;
    }
    // The package goes to its ".part" file as it arrives, so memory stays bounded whatever its size.
    auto writeError = std::make_shared<std::string>();
    // A failed write is turned into a text and a false return instead of an exception passing
    // through the HTTP client. installAndEndAttempt shows that text in preference to the client's
    // error.
    auto sink = [part, writeError](std::string_view piece) {
        try {
            part->write(piece);
            return true;
        } catch (const std::exception& failure) {
            *writeError = failure.what();
            return false;
        }
    };
    auto progress = [this](std::int64_t received, std::int64_t total) {
        if (onDownloadProgress) {
            // A percentage: 512 of 2048 bytes give 25.
            onDownloadProgress(static_cast<double>(received) / static_cast<double>(total) * 100.0);
        }
    };
    auto goOn = [this] { return !interruptionGuard->interrupted(); };
    // The package and the part file are captured because both are needed after this function has
    // returned.
    services.loop.httpClient().download(*package.link, sink, progress, goOn,
                                        [this, package, part, writeError, done](DownloadOutcome outcome) {
                                            installAndEndAttempt(package, std::move(outcome), *part, *writeError, done);
                                        });
}

// A log that cannot be opened does not stop the attempt: the reason is kept in logFileProblem and
// the update goes on.
void Updater::openLog() {
    logFileProblem.reset();
    const std::filesystem::path logFile = rootPath / UpdateLogger::logFileName(services.clock());
    try {
        if (auto link = firstLinkBelow(pluginsFolder(), logFile)) {
            throw std::runtime_error(
                fmt::format("{} is a link, which the updater never writes through", printable(link->string())));
        }
        services.logger.openFile(logFile);
    } catch (const std::exception& failure) {
        logFileProblem = fmt::format("The update log cannot be written ({}); the update goes on without it.",
                                     printable(failure.what()));
        services.logger.error(*logFileProblem);
    }
}

void Updater::installAndEndAttempt(const PackageInfo& package, DownloadOutcome outcome, PartFile& part,
                                   const std::string& writeError, const ResultCallback& done) {
    Result<bool> result;
    try {
        // Asked first, because an interruption also leaves the download incomplete and would
        // otherwise be reported as a network error.
        if (auto interrupted = interruptionGuard->message()) {
            failLogged(services.logger, *interrupted, *interrupted);
        }
        if (!outcome.complete) {
            throw std::runtime_error(writeError.empty() ? downloadError(outcome) : writeError);
        }
        // The download gets its final name only once it is complete, and install opens it under
        // that name.
        part.completeAs(downloadFile());
        install(package);
        // UpdateFailure has to be caught before std::exception, its base: its line is already in
        // the log and would be written a second time.
        result.data = true;
    } catch (const UpdateFailure& failure) {
        result.message = failure.what();
    } catch (const std::exception& failure) {
        services.logger.severe(failure.what());
        result.message = failure.what();
    }
    // Now: a signal held back during the attempt ends the program in endAttempt.
    part.discard();
    endAttempt(done, std::move(result));
}

void Updater::install(const PackageInfo& package) {
    // One open file is hashed and then unpacked, so the bytes checked are the bytes installed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForReadingNoLink(downloadFile()), std::fclose);
    const std::string digest = md5HexOfOpenFile(file.get());
    const std::optional<std::string> published = package.md5 ? package.md5->package : std::nullopt;
    // A package published without a digest is refused too, since an empty optional differs from
    // any text.
    if (published != digest) {
        services.logger.severe(fmt::format("Package digest mismatch: published {}, downloaded {}",
                                           printable(published.value_or("none")), digest));
        throw UpdateFailure("The downloaded package is damaged: its MD5 digest differs from the published one.");
    }
    // Hashing has read to the end, so the position is the file's size. An empty file has a digest
    // as well and could pass the comparison above.
    if (std::ftell(file.get()) == 0) {
        failLogged(services.logger, "The downloaded package is empty",
                   "The downloaded package is damaged: it is empty.");
    }
    services.logger.info("Extracting update...");
    // Back to the start, as hashing left the position at the end.
    std::rewind(file.get());
    {
        // Closed before the download goes: Windows removes no open file.
        const ZipArchive archive(file.release());
        // The installer gets the guard's message as a function, so it can ask again while it works
        // whether the attempt was interrupted.
        PackageInstaller(
            pluginFolder(), services.logger, onExtractProgress, [this] { return interruptionGuard->message(); },
            installCalls)
            .install(archive);
    }
    services.logger.info("Cleaning up...");
    // Every file is in by now: what cannot be cleared is said, and the update still succeeded.
    if (const auto error = installCalls.removeFile(downloadFile())) {
        services.logger.info(fmt::format("Warning: cannot remove the downloaded package {}: {}",
                                         printable(utf8Text(downloadFile())), printable(error.message())));
    }
    // Records kept since the start of this attempt are tried again now that the new files are in;
    // those that remain supply the problems still shown.
    keepRecords(retireKeptRecords(keptRecords, services.logger, installCalls));
    services.logger.info("Update successful.");
}

void Updater::endAttempt(const ResultCallback& done, Result<bool> result) {
    // Closed before the guard is released, so the log is complete even if that release ends the
    // program.
    services.logger.closeFile();
    deliver(done, std::move(result));
    // Last: a signal held back during the attempt ends the program now, as it was meant to.
    interruptionGuard.reset();
}

} // namespace updater
