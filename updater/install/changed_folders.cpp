#include "updater/install/changed_folders.h"

#include "updater/files/new_file.h"
#include "updater/files/utf8_path.h"

#include <algorithm>

namespace updater {

void ChangedFolders::flushFolderOf(std::string_view changed, std::size_t writtenLength) {
    const std::size_t slash = changed.rfind('/');
    const std::string_view folder = changed.substr(0, slash == std::string_view::npos ? 0 : slash);
    // Each folder made below the one that was there holds the next one's name.
    const std::size_t from = std::min(writtenLength, folder.size());
    std::size_t node = KnownFolders::top;
    for (std::size_t end = 0;;) {
        if (end >= from) {
            flushOnce(node, folder.substr(0, end));
        }
        if (end == folder.size()) {
            return;
        }
        const std::size_t start = end == 0 ? 0 : end + 1;
        end = std::min(folder.find('/', start), folder.size());
        node = walked.add(node, folder.substr(start, end - start));
    }
}

void ChangedFolders::flushOnce(std::size_t folder, std::string_view relative) {
    if (folder >= written.size()) {
        written.resize(folder + 1);
    }
    if (written[folder]) {
        return;
    }
    const std::filesystem::path path = relative.empty() ? pluginFolder : pluginFolder / pathFromUtf8(relative);
    // A folder a put-back removed again holds no names; its parent, which says it is gone, is written.
    if (const auto error = calls.flush(path); error && error != std::errc::no_such_file_or_directory) {
        throw fileError(error, "Cannot write to disk the names in", path);
    }
    written[folder] = true;
}

} // namespace updater
