#pragma once

#include <filesystem>

namespace updater {

// The path made absolute, without "." or ".." parts and without a separator at its end, so every
// path written below it is as short as it can be and reads as the user knows it. Lexical: a folder
// reached through a link keeps the name the user gave it.
std::filesystem::path plainPath(const std::filesystem::path& path);

// A folder's own name, however its path was written ("Korvid/updater/linux/../.." names "Korvid").
inline std::filesystem::path folderNameOf(const std::filesystem::path& folder) {
    return plainPath(folder).filename();
}

} // namespace updater
