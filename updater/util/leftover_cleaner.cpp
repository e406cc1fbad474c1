/*
 * Clears up what an interrupted update left on disk. Both entry points share resolveRecorded,
 * which reads the install record of a staging folder and has InterruptedInstall resolve it.
 * finishInterruptedInstalls does just that for the folders InterruptedInstall finds, while
 * removeLeftovers walks the whole plug-in folder, then deletes staging folders with nothing left
 * to resolve and stray temporary files. A failed removal is logged and the rest goes on.
 */
#include "updater/util/leftover_cleaner.h"

#include "updater/util/file_replacer.h"
#include "updater/util/interrupted_install.h"
#include "updater/util/staging_folder.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>

#include <vector>

namespace updater {
namespace {

void removeLogged(const std::filesystem::path& path, UpdateLogger& logger) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        logger.info(fmt::format("Cannot remove the leftover {}: {}", printable(path.string()), error.message()));
    }
}

// Deletes the files and links directly inside, then the folder itself. A real subfolder is
// skipped, so the last removal then fails on a folder that is not empty, and the failure is
// logged.
void removeStagingFolder(const std::filesystem::path& folder, UpdateLogger& logger) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // is_directory follows links, so a link to a folder counts as one; the second test lets
        // the link itself be removed without touching what it points to.
        if (!entry.is_directory(error) || entry.is_symlink(error)) {
            removeLogged(entry.path(), logger);
        }
    }
    removeLogged(folder, logger);
}

// False when the folder must stay: its install is not whole, or its record cannot be read.
bool resolveRecorded(const std::filesystem::path& pluginFolder, const std::filesystem::path& folder,
                     UpdateLogger& logger, const InstallCalls& calls) {
    try {
        auto found = InstallRecord::readFrom(folder);
        // No record means there is nothing to resolve, which counts as success. Otherwise the
        // answer is that of resolve().
        return !found || InterruptedInstall(pluginFolder, folder, std::move(*found), logger, calls).resolve();
    } catch (const InstallRecord::Unreadable& problem) {
        logger.severe(fmt::format("The staging folder {} holds the record of an interrupted update that cannot be read "
                                  "({}); it is left as it is, with the files it keeps, for a repair by hand",
                                  printable(utf8Text(folder)), problem.what()));
        return false;
    }
}

} // namespace

// Returns how many folders were found, not how many were resolved: a folder whose record cannot be
// read is counted too.
int finishInterruptedInstalls(const std::filesystem::path& pluginFolder, UpdateLogger& logger,
                              const InstallCalls& calls) {
    const auto folders = InterruptedInstall::findIn(pluginFolder);
    for (const auto& folder : folders) {
        resolveRecorded(pluginFolder, folder, logger, calls);
    }
    return static_cast<int>(folders.size());
}

void removeLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger, const InstallCalls& calls) {
    std::vector<std::filesystem::path> stagingFolders;
    std::vector<std::filesystem::path> temporaryFiles;
    std::error_code error;
    // Collected first, so nothing is removed under the walk's feet.
    for (auto walk = std::filesystem::recursive_directory_iterator(
             pluginFolder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code statusError;
        // symlink_status describes the link and not its target, so a link matches neither branch
        // below and is left alone.
        const auto status = walk->symlink_status(statusError);
        const std::string name = walk->path().filename().string();
        if (std::filesystem::is_directory(status) && StagingFolder::isStagingName(name)) {
            stagingFolders.push_back(walk->path());
            // Staging folders are not entered, so a temporary file inside one is never listed on
            // its own and stays when the folder has to stay.
            walk.disable_recursion_pending();
        } else if (std::filesystem::is_regular_file(status) && isTemporaryFileName(name)) {
            temporaryFiles.push_back(walk->path());
        }
    }
    // A failed step ends the walk early, but what was collected up to then is still handled below.
    if (error) {
        logger.info(
            fmt::format("Cannot look through {} for leftovers: {}", printable(pluginFolder.string()), error.message()));
    }
    for (const auto& folder : stagingFolders) {
        // A folder an install was resolved from is gone by now.
        if (!resolveRecorded(pluginFolder, folder, logger, calls) || !std::filesystem::exists(folder, error)) {
            continue;
        }
        logger.info(fmt::format("Removing the leftover staging folder {}", printable(folder.string())));
        removeStagingFolder(folder, logger);
    }
    for (const auto& file : temporaryFiles) {
        logger.info(fmt::format("Removing the leftover {}", printable(file.string())));
        removeLogged(file, logger);
    }
}

} // namespace updater
