#include "updater/util/changed_folders.h"

#include "updater/util/new_file.h"
#include "updater/util/utf8_path.h"

#include <algorithm>

namespace updater {

void ChangedFolders::flushFolderOf(std::string_view changed, std::size_t writtenLength) {
    const std::size_t slash = changed.rfind('/');
    const std::string_view folder = changed.substr(0, slash == std::string_view::npos ? 0 : slash);
    if (anyYet && folder == lastFolder) {
        return;
    }
    // Each folder made below the one that was there holds the next one's name.
    const std::size_t from = std::min(writtenLength, folder.size());
    flush(folder.substr(0, from));
    for (std::size_t end = from; end < folder.size();) {
        end = std::min(folder.find('/', end + 1), folder.size());
        flush(folder.substr(0, end));
    }
    lastFolder = folder;
    anyYet = true;
}

void ChangedFolders::flush(std::string_view relative) const {
    const std::filesystem::path path = relative.empty() ? pluginFolder : pluginFolder / pathFromUtf8(relative);
    // A folder a put-back removed again holds no names; its parent, which says it is gone, is written.
    if (const auto error = calls.flush(path); error && error != std::errc::no_such_file_or_directory) {
        throw fileError(error, "Cannot write to disk the names in", path);
    }
}

} // namespace updater
