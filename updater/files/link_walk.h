#pragma once

#include <filesystem>
#include <optional>

namespace updater {

// The first link on the way from the base folder down to the path, the path's own name included,
// as a path relative to the base; nothing when there is none. Both are taken lexically normal,
// which is how the system resolves them when the base was found without links (as the working
// directory is).
std::optional<std::filesystem::path> firstLinkBelow(const std::filesystem::path& base,
                                                    const std::filesystem::path& path);

} // namespace updater
