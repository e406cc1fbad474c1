#include "updater/model/package_installer.h"

#include "updater/files/file_mover.h"
#include "updater/files/utf8_path.h"
#include "updater/install/changed_folders.h"
#include "updater/install/made_folders.h"
#include "updater/model/update_failure.h"
#include "updater/package/md5_digest.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace updater {
namespace {

std::string stagedNewName(const PlannedEntry& planned) {
    return StagingFolder::stagedNameOf(planned.entry->index);
}

bool isPlacedFile(const PlannedEntry& planned, PackageInstaller::FilesToPlace which) {
    const bool wanted = which == PackageInstaller::FilesToPlace::theVersionFile;
    return !planned.skipped && !planned.entry->isDirectory && planned.isVersionFile == wanted;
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

// The sentence for a reason that may mean the simulator still holds the file, else none.
const char* inUseHint(const std::error_code& error) {
    return mayBeInUse(error) ? " The file might be in use, please make sure that X-Plane is not running." : "";
}

// Why a file could not take its target's place: for an installed file the text users know, "in
// use" only where the reason may mean that, and always the system's reason.
std::string replaceFailure(const std::string& name, bool replacesOld, const std::error_code& error) {
    const std::string reason = systemReason(error);
    if (!replacesOld) {
        return fmt::format("Cannot install {}: {}", name, reason);
    }
    return fmt::format("Error deleting {} for update.{} The system's reason: {}", name, inUseHint(error), reason);
}

// Why an installed file could not be kept in the staging folder, which comes before any change.
std::string keepFailure(const std::string& name, const std::error_code& error) {
    return fmt::format("Cannot keep the installed {} in the staging folder (as a second name of it, or a copy where "
                       "the file system has none): {}{}",
                       name, systemReason(error), inUseHint(error));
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
    Contents contents{std::vector<InstallRecord::Content>(plan.entries().size()),
                      std::vector<std::optional<InstallRecord::Content>>(plan.entries().size())};
    stage(archive, plan, staging, contents);
    keepOldFiles(plan, staging, contents);
    writeRecord(plan, staging, contents);
    MadeFolders folders(pluginFolder, plan.pluginFolderName(), calls);
    putInPlace(plan, staging, folders);
    writeChangesThenRemoveRecord(plan, staging, InstallRecord::fileName);
    if (const auto error = staging.removeAll()) {
        logger.info(fmt::format("Warning: cannot remove the staging folder {}: {}; the next update clears it",
                                printable(utf8Text(staging.path())), printable(error.message())));
    }
}

void PackageInstaller::stage(const ZipArchive& archive, const PackagePlan& plan, StagingFolder& staging,
                             Contents& contents) {
    int count = 0;
    for (std::size_t position = 0; position < plan.entries().size(); ++position) {
        const PlannedEntry& planned = plan.entries()[position];
        stopWhenInterrupted();
        contents.newFiles[position] = stageEntry(archive, planned, staging);
        if (planned.skipped) {
            continue;
        }
        ++count;
        if (onExtractProgress) {
            onExtractProgress(static_cast<double>(count) / static_cast<double>(plan.archiveSize()) * 100.0);
        }
    }
}

InstallRecord::Content PackageInstaller::stageEntry(const ZipArchive& archive, const PlannedEntry& planned,
                                                    StagingFolder& staging) {
    const ZipEntry& entry = *planned.entry;
    const std::string name = printable(entry.name);
    InstallRecord::Content content;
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
            NewFile file = staging.createFile(stagedNewName(planned));
            Md5Digest digest;
            archive.read(entry, [&](std::string_view chunk) {
                stopWhenInterrupted();
                file.write(chunk);
                digest.add(chunk.data(), chunk.size());
                content.size += chunk.size();
            });
            staging.close(file);
            content.md5 = digest.finish();
        }
    } catch (const ZipEntryError& problem) {
        failLogged(logger, fmt::format("Damaged package entry \"{}\": {}", name, problem.what()),
                   fmt::format("The downloaded package is damaged: its entry \"{}\" cannot be unpacked ({}).", name,
                               problem.what()));
    }
    return content;
}

// A second name in the staging folder for each installed file the package replaces, so that it
// is never gone before its install has finished or been undone.
void PackageInstaller::keepOldFiles(const PackagePlan& plan, StagingFolder& staging, Contents& contents) {
    for (std::size_t position = 0; position < plan.entries().size(); ++position) {
        const PlannedEntry& planned = plan.entries()[position];
        if (planned.skipped || planned.entry->isDirectory || !planned.targetExists) {
            continue;
        }
        stopWhenInterrupted();
        const std::string keptOld = InstallRecord::keptOldNameOf(stagedNewName(planned));
        try {
            staging.keepCopy(pluginFolder / planned.relativePath(), keptOld);
        } catch (const ReplaceError& failure) {
            // A file another program holds open may refuse its second name as it refuses the rename.
            const std::string text = keepFailure(printable(planned.entry->name), failure.code());
            failLogged(logger, text, text);
        }
        // What the next start compares the target with, to tell the old file from any other.
        contents.oldFiles[position] = InstallRecord::Content::of(staging.path() / keptOld);
        if (!contents.oldFiles[position]) {
            const std::string text = fmt::format("Cannot read the installed {}, kept in the staging folder.",
                                                 printable(planned.entry->name));
            failLogged(logger, text, text);
        }
    }
}

void PackageInstaller::writeRecord(const PackagePlan& plan, StagingFolder& staging, const Contents& contents) {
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
        for (const FilesToPlace which : {FilesToPlace::allButTheVersionFile, FilesToPlace::theVersionFile}) {
            for (std::size_t position = 0; position < plan.entries().size(); ++position) {
                const PlannedEntry& planned = plan.entries()[position];
                if (isPlacedFile(planned, which)) {
                    record.file(stagedNewName(planned), contents.newFiles[position], contents.oldFiles[position],
                                planned.relative);
                }
            }
        }
        // Every staged file, kept file and the record on disk before the first change.
        record.finishWithStagingOnDisk();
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
        placeFiles(plan, replaced, FilesToPlace::allButTheVersionFile);
        // Only once every other file is in, on disk, does the installation say it is the new build.
        writeChangesToDisk(plan, staging);
        placeFiles(plan, replaced, FilesToPlace::theVersionFile);
    } catch (const UpdateFailure& failure) {
        throw UpdateFailure(asSentence(failure.what()) + putBackAndDescribe(plan, replaced, folders, staging));
    } catch (const std::exception& failure) {
        const std::string text = printable(failure.what());
        logger.severe(text);
        throw UpdateFailure(asSentence(text) + putBackAndDescribe(plan, replaced, folders, staging));
    }
    folders.keep();
}

void PackageInstaller::placeFiles(const PackagePlan& plan, ReplacedFiles& replaced, FilesToPlace which) {
    for (const PlannedEntry& planned : plan.entries()) {
        if (isPlacedFile(planned, which)) {
            stopWhenInterrupted();
            place(planned, replaced);
        }
    }
}

void PackageInstaller::place(const PlannedEntry& planned, ReplacedFiles& replaced) {
    const std::string name = printable(planned.entry->name);
    const std::string staged = stagedNewName(planned);
    try {
        replaced.replace(staged, InstallRecord::keptOldNameOf(staged), pluginFolder / planned.relativePath(),
                         planned.targetExists, name);
    } catch (const ReplaceError& failure) {
        const std::string text = replaceFailure(name, planned.targetExists, failure.code());
        failLogged(logger, text, text);
    }
}

// The volume, then every folder a rename or a new folder changed, each by itself.
void PackageInstaller::writeChangesToDisk(const PackagePlan& plan, StagingFolder& staging) {
    // The volume in one go first, so each folder by itself costs little more.
    staging.sync();
    ChangedFolders changed(pluginFolder, calls);
    for (const PlannedEntry& planned : plan.entries()) {
        if (!planned.skipped) {
            changed.flushFolderOf(planned.relative, planned.writtenFolderLength);
        }
    }
}

std::string PackageInstaller::putBackAndDescribe(const PackagePlan& plan, ReplacedFiles& replaced, MadeFolders& folders,
                                                 StagingFolder& staging) {
    logger.info("Putting the installed files back...");
    std::string_view record = InstallRecord::fileName;
    try {
        // A kill from here on leaves an undo for the next start to go on with.
        staging.rename(std::string(InstallRecord::fileName), std::string(InstallRecord::undoName));
        record = InstallRecord::undoName;
    } catch (const std::system_error& failure) {
        logger.info(fmt::format("Warning: {}", printable(failure.what())));
    }
    const int fileFaults = putBackFiles(replaced);
    const int faults = fileFaults + removeMadeFolders(folders);
    if (fileFaults == 0) {
        writeChangesThenRemoveRecord(plan, staging, record);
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

void PackageInstaller::writeChangesThenRemoveRecord(const PackagePlan& plan, StagingFolder& staging,
                                                    std::string_view name) {
    const std::string shownFolder = printable(utf8Text(staging.path()));
    try {
        // The renames reach the disk before the record that could finish or undo them goes.
        writeChangesToDisk(plan, staging);
        staging.remove(std::string(name));
    } catch (const std::system_error& failure) {
        // The next start finds the record, and every file as it says, and clears the folder.
        staging.keepAll();
        logger.info(fmt::format("Warning: {}; the record stays in the staging folder {}, and the next start "
                                "completes it",
                                printable(failure.what()), shownFolder));
        return;
    }
    try {
        staging.sync();
    } catch (const std::system_error& failure) {
        staging.keepAll();
        logger.info(fmt::format("Warning: {}; the staging folder {} stays, and the next update clears it",
                                printable(failure.what()), shownFolder));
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
                                        reason, printable(utf8Text(file.keptOldAt)))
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
