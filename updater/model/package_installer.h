#pragma once

#include "updater/model/package_plan.h"
#include "updater/util/made_folders.h"
#include "updater/util/replaced_files.h"
#include "updater/util/staging_folder.h"
#include "updater/util/update_logger.h"
#include "updater/util/zip_archive.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace updater {

// Installs a downloaded package over the plug-in's files, its plug-in folder into the one the
// updater belongs to, all or nothing: every entry is checked and unpacked into a staging folder
// before the first file is replaced, the files are then renamed into place, the version file
// last, and a failure or an interruption on the way puts every installed file back and removes
// the folders made, so the update is offered again. Only a kill or a power cut among the renames
// leaves a mix, with the old build number.
class PackageInstaller {
public:
    // The text to stop with when the update was interrupted, or nothing.
    using InterruptionCheck = std::function<std::optional<std::string>()>;

    PackageInstaller(std::filesystem::path pluginFolder, UpdateLogger& logger,
                     std::function<void(double)> onExtractProgress, InterruptionCheck interruption, FileMover moveFile);

    // Throws UpdateFailure (already logged) for a package that must not be installed, a target
    // that must not be replaced or an interruption.
    void install(const ZipArchive& archive);

private:
    void stage(const ZipArchive& archive, const PackagePlan& plan, StagingFolder& staging);
    void stageEntry(const ZipArchive& archive, const PlannedEntry& planned, StagingFolder& staging);
    void makeFolders(const PackagePlan& plan, MadeFolders& folders);
    void putInPlace(const PackagePlan& plan, StagingFolder& staging, MadeFolders& folders);
    // The files of the plan but the version file, or the version file alone.
    void placeFiles(const PackagePlan& plan, ReplacedFiles& replaced, bool versionFile);
    void place(const PlannedEntry& planned, ReplacedFiles& replaced);
    // Undoes what the attempt changed, logging each file and folder; the sentence the failure's
    // message ends with.
    std::string putBack(ReplacedFiles& replaced, MadeFolders& folders);
    // Each returns how many it could not undo.
    int putBackFiles(ReplacedFiles& replaced);
    int removeMadeFolders(MadeFolders& folders);
    void stopWhenInterrupted();

    std::filesystem::path pluginFolder;
    UpdateLogger& logger;
    std::function<void(double)> onExtractProgress;
    InterruptionCheck interruption;
    FileMover moveFile;
};

} // namespace updater
