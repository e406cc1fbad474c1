/*
 * Keeps the path of the lock file inside the plug-in folder and words the message for a refused
 * lock, with path and reason passed through printable first.
 */
#include "updater/util/folder_lock.h"

#include "updater/util/update_logger.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>

namespace updater {

FolderLock::FolderLock(const std::filesystem::path& pluginFolder) : path(pluginFolder / fileName) {}

std::string FolderLock::refusal(const std::string& reason) const {
    return fmt::format("The updater cannot lock the plug-in folder with {}: {}. It changes nothing without that lock.",
                       printable(utf8Text(path)), printable(reason));
}

} // namespace updater
