#include "updater/model/package_installer.h"

#include "updater/model/update_failure.h"
#include "updater/util/file_replacer.h"
#include "updater/util/made_folders.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace updater {
namespace {

std::string stagedName(const PlannedEntry& planned) {
    return std::to_string(planned.entry->index);
}

// The text as a sentence of its own, so the next one does not run into it.
std::string asSentence(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?' && text.back() != ')') {
        text += '.';
    }
    return text;
}

std::string systemReason(const std::error_code& error) {
    return printable(asSentence(error.message()));
}

// What a program that holds the file open makes a replacing rename fail with.
bool mayBeInUse(const std::error_code& error) {
#ifdef _WIN32
    return error == std::errc::permission_denied || error.value() == 32 /* ERROR_SHARING_VIOLATION */ ||
           error.value() == 33 /* ERROR_LOCK_VIOLATION */;
#else
    return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
#endif
}

// Why a file could not take its target's place: for an installed file the text users know, "in
// use" only where the reason may mean that, and always the system's reason.
std::string replaceFailure(const std::string& name, bool replacesOld, const std::error_code& error) {
    const std::string reason = systemReason(error);
    if (!replacesOld) {
        return fmt::format("Cannot install {}: {}", name, reason);
    }
    const char* inUse =
        mayBeInUse(error) ? " The file might be in use, please make sure that X-Plane is not running." : "";
    return fmt::format("Error deleting {} for update.{} The system's reason: {}", name, inUse, reason);
}

// The deepest folder the entry needs that is not there yet, or nothing.
std::optional<std::string_view> deepestNewFolder(const PlannedEntry& planned) {
    if (planned.skipped || planned.targetExists) {
        return std::nullopt;
    }
    const std::string_view relative = planned.relative;
    std::size_t folderEnd = relative.size();
    if (!planned.entry->isDirectory) {
        const std::size_t slash = relative.rfind('/');
        folderEnd = slash == std::string_view::npos ? 0 : slash;
    }
    if (folderEnd <= planned.writtenFolderLength) {
        return std::nullopt;
    }
    return relative.substr(0, folderEnd);
}

} // namespace

PackageInstaller::PackageInstaller(std::filesystem::path pluginFolder, UpdateLogger& logger,
                                   std::function<void(double)> onExtractProgress, InterruptionCheck interruption,
                                   const InstallCalls& calls)
    : pluginFolder(std::move(pluginFolder)), logger(logger), onExtractProgress(std::move(onExtractProgress)),
      interruption(std::move(interruption)), calls(calls) {}

void PackageInstaller::install(const ZipArchive& archive) {
    const PackagePlan plan(archive, pluginFolder, pluginFolder / "version.json", logger);
    StagingFolder staging(pluginFolder, calls);
    plan.requireVolume(staging.volume(), staging.path());
    stage(archive, plan, staging);
    keepInstalledFiles(plan, staging);
    writeRecord(plan, staging);
    MadeFolders folders(pluginFolder, plan.pluginFolderName(), calls);
    putInPlace(plan, staging, folders);
    removeRecord(staging, InstallRecord::fileName);
    if (const auto error = staging.removeAll()) {
        logger.info(fmt::format("Warning: cannot remove the staging folder {}: {}; the next update clears it",
                                printable(utf8Text(staging.path())), printable(error.message())));
    }
}

void PackageInstaller::stage(const ZipArchive& archive, const PackagePlan& plan, StagingFolder& staging) {
    int count = 0;
    for (const PlannedEntry& planned : plan.entries()) {
        stopWhenInterrupted();
        stageEntry(archive, planned, staging);
        if (planned.skipped) {
            continue;
        }
        ++count;
        if (onExtractProgress) {
            onExtractProgress(static_cast<double>(count) / static_cast<double>(plan.archiveSize()) * 100.0);
        }
    }
}

void PackageInstaller::stageEntry(const ZipArchive& archive, const PlannedEntry& planned, StagingFolder& staging) {
    const ZipEntry& entry = *planned.entry;
    const std::string name = printable(entry.name);
    try {
        if (planned.skipped) {
            logger.info(fmt::format("Skipping {} : updater package", name));
            // Read all the same: a damaged entry means a damaged package.
            archive.read(entry, [](std::string_view) {});
        } else if (entry.isDirectory) {
            logger.info(fmt::format("Processing directory {}", name));
            archive.read(entry, [](std::string_view) {});
        } else {
            logger.info(fmt::format("Processing {}", name));
            NewFile file = staging.createFile(stagedName(planned));
            archive.read(entry, [&](std::string_view chunk) {
                stopWhenInterrupted();
                file.write(chunk);
            });
            staging.close(file);
        }
    } catch (const ZipEntryError& problem) {
        failLogged(logger, fmt::format("Damaged package entry \"{}\": {}", name, problem.what()),
                   fmt::format("The downloaded package is damaged: its entry \"{}\" cannot be unpacked ({}).", name,
                               problem.what()));
    }
}

// A second name in the staging folder for each installed file the package replaces, so that it
// is never gone before its install has finished or been undone.
void PackageInstaller::keepInstalledFiles(const PackagePlan& plan, StagingFolder& staging) {
    for (const PlannedEntry& planned : plan.entries()) {
        if (planned.skipped || planned.entry->isDirectory || !planned.targetExists) {
            continue;
        }
        stopWhenInterrupted();
        try {
            staging.keepCopy(pluginFolder / planned.relativePath(), InstallRecord::keptNameOf(stagedName(planned)));
        } catch (const ReplaceError& failure) {
            // A file another program holds open may refuse its second name as it refuses the rename.
            const std::string text = replaceFailure(printable(planned.entry->name), true, failure.code());
            failLogged(logger, text, text);
        }
    }
}

void PackageInstaller::writeRecord(const PackagePlan& plan, StagingFolder& staging) {
    try {
        InstallRecord::Writer record(staging);
        std::optional<std::string_view> previous;
        for (const PlannedEntry& planned : plan.entries()) {
            const auto folder = deepestNewFolder(planned);
            // Entries of one folder follow each other: it is written once.
            if (folder && folder != previous) {
                record.folders(planned.writtenFolderLength, *folder);
                previous = folder;
            }
        }
        for (const bool versionFile : {false, true}) {
            for (const PlannedEntry& planned : plan.entries()) {
                if (!planned.skipped && !planned.entry->isDirectory && planned.isVersionFile == versionFile) {
                    record.file(stagedName(planned), planned.targetExists, planned.relative);
                }
            }
        }
        record.finish();
        // Every staged file, kept file and the record on disk before the first change.
        staging.sync();
    } catch (const std::system_error& failure) {
        const std::string text = fmt::format("Cannot write the record of the update: {}", printable(failure.what()));
        failLogged(logger, text, asSentence(text));
    }
}

// Every folder is made before the first rename, so a failure here (no space, no inodes, a file
// of that name but for letter case) leaves the folder as it was once they are removed.
void PackageInstaller::makeFolders(const PackagePlan& plan, MadeFolders& folders) {
    for (const PlannedEntry& planned : plan.entries()) {
        if (planned.skipped) {
            continue;
        }
        try {
            const std::filesystem::path relative = planned.relativePath();
            folders.make(planned.entry->isDirectory ? relative : relative.parent_path());
        } catch (const std::system_error& failure) {
            const std::string text = printable(failure.what());
            failLogged(logger, text, asSentence(text));
        }
    }
}

void PackageInstaller::putInPlace(const PackagePlan& plan, StagingFolder& staging, MadeFolders& folders) {
    logger.info("Replacing the installed files...");
    ReplacedFiles replaced(staging);
    try {
        makeFolders(plan, folders);
        placeFiles(plan, replaced, false);
        // Only once every other file is in does the installation say it is the new build.
        staging.sync();
        placeFiles(plan, replaced, true);
    } catch (const UpdateFailure& failure) {
        throw UpdateFailure(asSentence(failure.what()) + putBack(replaced, folders, staging));
    } catch (const std::exception& failure) {
        const std::string text = printable(failure.what());
        logger.severe(text);
        throw UpdateFailure(asSentence(text) + putBack(replaced, folders, staging));
    }
    folders.keep();
}

void PackageInstaller::placeFiles(const PackagePlan& plan, ReplacedFiles& replaced, bool versionFile) {
    for (const PlannedEntry& planned : plan.entries()) {
        if (!planned.skipped && !planned.entry->isDirectory && planned.isVersionFile == versionFile) {
            stopWhenInterrupted();
            place(planned, replaced);
        }
    }
}

void PackageInstaller::place(const PlannedEntry& planned, ReplacedFiles& replaced) {
    const std::string name = printable(planned.entry->name);
    const std::string staged = stagedName(planned);
    try {
        replaced.replace(staged, InstallRecord::keptNameOf(staged), pluginFolder / planned.relativePath(),
                         planned.targetExists, name);
    } catch (const ReplaceError& failure) {
        const std::string text = replaceFailure(name, planned.targetExists, failure.code());
        failLogged(logger, text, text);
    }
}

std::string PackageInstaller::putBack(ReplacedFiles& replaced, MadeFolders& folders, StagingFolder& staging) {
    logger.info("Putting the installed files back...");
    const char* record = InstallRecord::fileName;
    try {
        // A kill from here on leaves an undo for the next start to go on with.
        staging.rename(InstallRecord::fileName, InstallRecord::undoName);
        record = InstallRecord::undoName;
    } catch (const std::system_error& failure) {
        logger.info(fmt::format("Warning: {}", printable(failure.what())));
    }
    const int fileFaults = putBackFiles(replaced);
    const int faults = fileFaults + removeMadeFolders(folders);
    if (fileFaults == 0) {
        removeRecord(staging, record);
    } else {
        // What could not go back waits with the record, for the next start to put back.
        staging.keepAll();
    }
    if (faults == 0) {
        return " Nothing was changed: the plug-in folder is as it was before the update.";
    }
    return fmt::format(" {} of the files and folders it changed could not be put back as they were (the update log "
                       "names them), so the plug-in folder holds parts of both builds.",
                       faults);
}

void PackageInstaller::removeRecord(StagingFolder& staging, const char* name) {
    try {
        staging.remove(name);
        staging.sync();
    } catch (const std::system_error& failure) {
        // The next start finds the install whole and clears the folder.
        staging.keepAll();
        logger.info(fmt::format("Warning: the staging folder {} stays for the next start to clear: {}",
                                printable(utf8Text(staging.path())), printable(failure.what())));
    }
}

int PackageInstaller::putBackFiles(ReplacedFiles& replaced) {
    int faults = 0;
    for (const ReplacedFiles::PutBack& file : replaced.putBack()) {
        if (!file.error) {
            logger.info(file.hadOldFile ? fmt::format("Put back {}", file.shownName)
                                        : fmt::format("Removed {}, which the update added", file.shownName));
            continue;
        }
        ++faults;
        const std::string reason = printable(file.error.message());
        logger.severe(file.hadOldFile
                          ? fmt::format("Cannot put back {}: {}; the installed file is kept as {}", file.shownName,
                                        reason, printable(utf8Text(file.keptAt)))
                          : fmt::format("Cannot remove {}, which the update added: {}", file.shownName, reason));
    }
    return faults;
}

int PackageInstaller::removeMadeFolders(MadeFolders& folders) {
    int faults = 0;
    for (const MadeFolders::Removal& folder : folders.removeMade()) {
        const std::u8string generic = folder.shown.generic_u8string();
        const std::string shown = printable(std::string(generic.begin(), generic.end()));
        if (!folder.error) {
            logger.info(fmt::format("Removed the folder {}, which the update made", shown));
            continue;
        }
        ++faults;
        logger.severe(fmt::format("Cannot remove the folder {}, which the update made: {}", shown,
                                  printable(folder.error.message())));
    }
    return faults;
}

void PackageInstaller::stopWhenInterrupted() {
    if (!interruption) {
        return;
    }
    if (auto message = interruption()) {
        failLogged(logger, *message, *message);
    }
}

} // namespace updater
