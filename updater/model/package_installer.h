#pragma once

#include "updater/install/install_calls.h"
#include "updater/install/install_record.h"
#include "updater/install/made_folders.h"
#include "updater/install/replaced_files.h"
#include "updater/install/staging_folder.h"
#include "updater/model/package_plan.h"
#include "updater/package/zip_archive.h"
#include "updater/program/update_logger.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// Installs a downloaded package over the plug-in's files, its plug-in folder into the one the
// updater belongs to, all or nothing: every entry is checked and unpacked into a staging folder,
// each installed file it replaces given a second name there and the install's record written
// before the first change; the files are then renamed over their targets, the version file last,
// so no name is ever missing. A failure or an interruption on the way puts every installed file
// back and removes the folders made; after a kill or a power cut the next start finishes or undoes
// the install from its record.
class PackageInstaller {
public:
    // The text to stop with when the update was interrupted, or nothing.
    using InterruptionCheck = std::function<std::optional<std::string>()>;

    PackageInstaller(std::filesystem::path pluginFolder, UpdateLogger& logger,
                     std::function<void(double)> onExtractProgress, InterruptionCheck interruption,
                     const InstallCalls& calls);

    // The files of the plan but the version file, or the version file alone, which goes last.
    enum class FilesToPlace { allButTheVersionFile, theVersionFile };

    // Throws UpdateFailure (already logged) for a package that must not be installed, a target
    // that must not be replaced or an interruption.
    void install(const ZipArchive& archive);

private:
    // What each entry's new file and the old installed file it replaces hold, indexed like the
    // plan's entries, for the record.
    struct Contents {
        std::vector<InstallRecord::Content> newFiles;
        std::vector<std::optional<InstallRecord::Content>> oldFiles;
    };

    void stage(const ZipArchive& archive, const PackagePlan& plan, StagingFolder& staging, Contents& contents);
    InstallRecord::Content stageEntry(const ZipArchive& archive, const PlannedEntry& planned, StagingFolder& staging);
    void keepOldFiles(const PackagePlan& plan, StagingFolder& staging, Contents& contents);
    void writeRecord(const PackagePlan& plan, StagingFolder& staging, const Contents& contents);
    void makeFolders(const PackagePlan& plan, MadeFolders& folders);
    void putInPlace(const PackagePlan& plan, StagingFolder& staging, MadeFolders& folders);
    void placeFiles(const PackagePlan& plan, ReplacedFiles& replaced, FilesToPlace which);
    void place(const PlannedEntry& planned, ReplacedFiles& replaced);
    void writeChangesToDisk(const PackagePlan& plan, StagingFolder& staging);
    // Undoes what the attempt changed, logging each file and folder; returns the sentence the
    // failure's message ends with, which says how far that went.
    std::string putBackAndDescribe(const PackagePlan& plan, ReplacedFiles& replaced, MadeFolders& folders,
                                   StagingFolder& staging);
    // Each returns how many it could not undo.
    int putBackFiles(ReplacedFiles& replaced);
    int removeMadeFolders(MadeFolders& folders);
    // The changes on disk first, then the record goes, before the kept files, so these stay while it
    // says they are needed.
    void writeChangesThenRemoveRecord(const PackagePlan& plan, StagingFolder& staging, std::string_view name);
    void stopWhenInterrupted();

    std::filesystem::path pluginFolder;
    UpdateLogger& logger;
    std::function<void(double)> onExtractProgress;
    InterruptionCheck interruption;
    const InstallCalls& calls;
};

} // namespace updater
