/*
 * Checks a relative path part by part from the plug-in folder down and stops at the first part
 * that settles the answer. Real folders are remembered in checked across calls, so later paths
 * through them skip the look at the file system.
 */
#include "updater/install/target_walk.h"

#include "updater/files/utf8_path.h"

#include <algorithm>

namespace updater {

TargetWalk::Found TargetWalk::walk(std::string_view relative) {
    Found found;
    std::size_t folder = KnownFolders::top;
    for (std::size_t start = 0; start < relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view component = relative.substr(start, end - start);
        const bool last = end == relative.size();
        // The last part is looked at even when known, since its kind is what the caller gets.
        if (const auto known = checked.find(folder, component); known && !last) {
            folder = *known;
            found.folderLength = end;
            start = end + 1;
            continue;
        }
        using native_files::Kind;
        found.kind = native_files::kindAt(pluginFolder / pathFromUtf8(relative.substr(0, end)), found.error);
        const auto stop = [&](Problem problem) {
            found.problem = problem;
            found.at = std::string(relative.substr(0, end));
            return found;
        };
        if (found.error) {
            return stop(Problem::unreadable);
        }
        if (found.kind == Kind::link) {
            return stop(Problem::link);
        }
        // Not a problem: nothing can exist below a missing part. For "a/b/c" with only "a" there,
        // folderLength stays 1.
        if (found.kind == Kind::missing) {
            return found;
        }
        if (found.kind == Kind::folder) {
            folder = checked.add(folder, component);
        }
        if (last) {
            return found;
        }
        if (found.kind != Kind::folder) {
            return stop(Problem::notAFolder);
        }
        found.folderLength = end;
        start = end + 1;
    }
    // Reached for an empty path or one ending in "/"; the kind is then folder.
    return found;
}

} // namespace updater
