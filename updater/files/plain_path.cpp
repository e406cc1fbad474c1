/*
 * Turns "/a/x/../b/" into "/a/b/" and then, as that has no filename, into its parent path "/a/b".
 */
#include "updater/files/plain_path.h"

namespace updater {

std::filesystem::path plainPath(const std::filesystem::path& path) {
    const std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

} // namespace updater
