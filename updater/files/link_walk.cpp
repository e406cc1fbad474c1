/*
 * Walks from the base down one component at a time and asks the kind of each prefix, so the link
 * nearest the base is the one found.
 */
#include "updater/files/link_walk.h"

#include "foundation/NativeFiles.h"

namespace updater {

std::optional<std::filesystem::path> firstLinkBelow(const std::filesystem::path& base,
                                                    const std::filesystem::path& path) {
    const std::filesystem::path start = base.lexically_normal();
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(start);
    std::filesystem::path current = start;
    // Grows in step with current but without the base: for /a and /a/b/c, with b a link, the
    // result is "b".
    std::filesystem::path shown;
    for (const auto& component : relative) {
        current /= component;
        shown /= component;
        std::error_code error;
        if (native_files::kindAt(current, error) == native_files::Kind::link) {
            return shown;
        }
    }
    return std::nullopt;
}

} // namespace updater
