#pragma once

#include "foundation/NativeFiles.h"
#include "updater/files/known_folders.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace updater {

// The rule for every path the updater writes or moves below the plug-in folder, walked from the
// plug-in folder down: no link anywhere on the way or at the end, and only folders on the way.
// Each real folder is looked at once for all the paths that lie in it, so many paths cost time
// with their length, not with the square of their depth.
class TargetWalk {
public:
    explicit TargetWalk(std::filesystem::path pluginFolder) : pluginFolder(std::move(pluginFolder)) {}

    // What stops a write to the path: a link, a part on the way that is no folder, a part that
    // cannot be looked at.
    enum class Problem { none, link, notAFolder, unreadable };

    struct Found {
        Problem problem = Problem::none;
        // The part where the problem is, relative to the plug-in folder, like the path itself.
        std::string at;
        std::error_code error;
        // What stands at the path's end: missing when it, or a folder on the way, is not there.
        native_files::Kind kind = native_files::Kind::folder;
        // How much of the path names folders that are there: the deepest of them, 0 for the
        // plug-in folder itself.
        std::size_t folderLength = 0;
    };

    // The path relative to the plug-in folder, UTF-8 with "/" between its parts.
    Found walk(std::string_view relative);

private:
    std::filesystem::path pluginFolder;
    KnownFolders checked;
};

} // namespace updater
