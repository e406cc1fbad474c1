/*
 * Walks the plug-in folder once to collect staging folders and temporary files, then deals with
 * the staging folders before the loose files. Each staging folder goes through
 * InterruptedInstall::finishOrUndoIn first, and a sentence coming back puts it in the returned
 * list instead of removing it. That list is what retireKeptRecords takes once a whole build is in
 * place; it hands back the records it could not remove. A failed removal is logged and the loops
 * go on with the next item.
 */
#include "updater/install/leftover_cleaner.h"

#include "updater/files/temporary_names.h"
#include "updater/files/utf8_path.h"
#include "updater/install/install_record.h"
#include "updater/install/interrupted_install.h"
#include "updater/install/staging_folder.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace updater {
namespace {

// Does nothing for an empty error code, so callers pass the result of a removal straight in
// without testing it.
void logFailure(const std::error_code& error, const std::filesystem::path& path, UpdateLogger& logger) {
    if (error) {
        logger.info(
            fmt::format("Cannot remove the leftover {}: {}", printable(utf8Text(path)), printable(error.message())));
    }
}

} // namespace

std::vector<KeptRecord> recoverAndRemoveLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger,
                                                  const InstallCalls& calls) {
    std::vector<std::filesystem::path> stagingFolders;
    std::vector<std::filesystem::path> temporaryFiles;
    std::error_code error;
    // Collected first, so nothing is removed under the walk's feet.
    for (auto walk = std::filesystem::recursive_directory_iterator(
             pluginFolder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        // Kept apart from the walk's own error: an entry whose status cannot be read counts as
        // neither folder nor regular file, so it is passed over and the walk goes on.
        std::error_code statusError;
        const auto status = walk->symlink_status(statusError);
        const std::string name = walk->path().filename().string();
        if (std::filesystem::is_directory(status) && StagingFolder::isStagingName(name)) {
            stagingFolders.push_back(walk->path());
            // Keeps the walk out of the staging folder, so temporary files inside it are not
            // listed a second time on their own.
            walk.disable_recursion_pending();
        } else if (std::filesystem::is_regular_file(status) && isTemporaryFileName(name)) {
            temporaryFiles.push_back(walk->path());
        }
    }
    // A failed step ends the walk early, yet whatever was collected up to then is still handled
    // below.
    if (error) {
        logger.info(fmt::format("Cannot look through {} for leftovers: {}", printable(utf8Text(pluginFolder)),
                                printable(error.message())));
    }
    std::vector<KeptRecord> kept;
    for (const auto& folder : stagingFolders) {
        // A folder an install was finished or undone from is gone by now; one that must stay says why.
        if (auto sentence = InterruptedInstall::finishOrUndoIn(pluginFolder, folder, logger, calls)) {
            kept.push_back(KeptRecord{folder, std::move(*sentence)});
            continue;
        }
        // Also false when the check itself fails, so such a folder is skipped without a removal
        // attempt.
        if (!std::filesystem::exists(folder, error)) {
            continue;
        }
        logger.info(fmt::format("Removing the leftover staging folder {}", printable(utf8Text(folder))));
        logFailure(StagingFolder::removeFolder(folder, calls), folder, logger);
    }
    for (const auto& file : temporaryFiles) {
        logger.info(fmt::format("Removing the leftover {}", printable(utf8Text(file))));
        logFailure(calls.removeFile(file), file, logger);
    }
    return kept;
}

std::vector<KeptRecord> retireKeptRecords(const std::vector<KeptRecord>& kept, UpdateLogger& logger,
                                          const InstallCalls& calls) {
    std::vector<KeptRecord> staying;
    for (const KeptRecord& record : kept) {
        const std::filesystem::path& folder = record.stagingFolder;
        logger.info(fmt::format("The interrupted update left as it was in {} is needed no more: the update just "
                                "installed a whole build over the plug-in folder, so its folder is removed",
                                printable(utf8Text(folder))));
        // The record first: a kill among the rest leaves an ordinary leftover, which the next update clears.
        std::error_code error;
        // An error on the first name skips the second, so the folder keeps its other files and the
        // record is returned as staying.
        for (const std::string_view name : {InstallRecord::fileName, InstallRecord::undoName}) {
            if (!error) {
                error = calls.removeFile(folder / name);
            }
        }
        if (error) {
            logFailure(error, folder, logger);
            staying.push_back(record);
            continue;
        }
        // With both names gone the record counts as retired, so a failure here is only logged and
        // not added to staying.
        logFailure(StagingFolder::removeFolder(folder, calls), folder, logger);
    }
    return staying;
}

} // namespace updater
