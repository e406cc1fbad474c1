/*
 * Holds what the locks of both platforms share: the lock file's path and the sentence for a lock
 * that cannot be had.
 */
#include "updater/install/folder_lock.h"

#include "updater/files/utf8_path.h"
#include "updater/program/update_logger.h"

#include <fmt/format.h>

namespace updater {

// Only puts the path together; the file is not opened or created before take.
FolderLock::FolderLock(const std::filesystem::path& pluginFolder) : path(pluginFolder / fileName) {}

std::string FolderLock::refusal(const std::string& reason) const {
    return fmt::format("The updater cannot lock the plug-in folder with {}: {}. It changes nothing without that lock.",
                       printable(utf8Text(path)), printable(reason));
}

} // namespace updater
