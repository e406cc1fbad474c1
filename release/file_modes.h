#pragma once

#include <filesystem>

namespace korvid::release {

// The mode a file of the release folder has there and in the package, whatever the build
// machine's umask: 755 for the programs (what the systems load: an ELF or a PE file), 644 for
// every other file; folders are 755.
std::filesystem::perms releaseModeOf(const std::filesystem::path& file);

inline constexpr std::filesystem::perms kReleaseFolderMode = static_cast<std::filesystem::perms>(0755);

} // namespace korvid::release
