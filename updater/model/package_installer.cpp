#include "updater/model/package_installer.h"

#include "updater/model/update_failure.h"
#include "updater/util/file_replacer.h"
#include "updater/util/made_folders.h"

#include <fmt/format.h>

namespace updater {
namespace {

std::string stagedName(const PlannedEntry& planned) {
    return std::to_string(planned.entry->index);
}

} // namespace

PackageInstaller::PackageInstaller(std::filesystem::path pluginFolder, UpdateLogger& logger,
                                   std::function<void(double)> onExtractProgress, InterruptionCheck interruption,
                                   FileMover moveFile)
    : pluginFolder(std::move(pluginFolder)), logger(logger), onExtractProgress(std::move(onExtractProgress)),
      interruption(std::move(interruption)), moveFile(std::move(moveFile)) {}

void PackageInstaller::install(const ZipArchive& archive) {
    const PackagePlan plan(archive, pluginFolder, pluginFolder / "version.json", logger);
    StagingFolder staging(pluginFolder, moveFile);
    plan.requireVolume(staging.volume(), staging.path());
    stage(archive, plan, staging);
    MadeFolders folders(pluginFolder, plan.pluginFolderName());
    makeFolders(plan, folders);
    putInPlace(plan, staging, folders);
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
            file.close();
        }
    } catch (const ZipEntryError& problem) {
        failLogged(logger, fmt::format("Damaged package entry \"{}\": {}", name, problem.what()),
                   fmt::format("The downloaded package is damaged: its entry \"{}\" cannot be unpacked ({}).", name,
                               problem.what()));
    }
}

// Every folder is made before the first rename, so a failure here (no space, no inodes, a file
// of that name but for letter case) still changes nothing.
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
            failLogged(logger, text, text);
        }
    }
}

void PackageInstaller::putInPlace(const PackagePlan& plan, StagingFolder& staging, MadeFolders& folders) {
    logger.info("Replacing the installed files...");
    ReplacedFiles replaced(staging);
    try {
        staging.sync();
        placeFiles(plan, replaced, false);
        // Only once every other file is in does the installation say it is the new build.
        staging.sync();
        placeFiles(plan, replaced, true);
    } catch (const UpdateFailure& failure) {
        throw UpdateFailure(failure.what() + putBack(replaced, folders));
    } catch (const std::exception& failure) {
        const std::string text = printable(failure.what());
        logger.severe(text);
        throw UpdateFailure(text + putBack(replaced, folders));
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
    try {
        replaced.replace(stagedName(planned), pluginFolder / planned.relativePath(), planned.targetExists, name);
    } catch (const MoveAsideError&) {
        const std::string text = fmt::format(
            "Error deleting {} for update. The file might be in use, please make sure that X-Plane is not running.",
            name);
        failLogged(logger, text, text);
    } catch (const ReplaceError& failure) {
        const std::string text = fmt::format("Cannot install {}: {}", name, failure.code().message());
        failLogged(logger, text, text);
    }
}

std::string PackageInstaller::putBack(ReplacedFiles& replaced, MadeFolders& folders) {
    logger.info("Putting the installed files back...");
    const int faults = putBackFiles(replaced) + removeMadeFolders(folders);
    if (faults == 0) {
        return " Nothing was changed: the plug-in folder is as it was before the update.";
    }
    return fmt::format(" {} of the files and folders it changed could not be put back as they were (the update log "
                       "names them), so the plug-in folder holds parts of both builds.",
                       faults);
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
