#pragma once

#include <cstddef>

namespace updater::name_bounds {

// Bounds that every file system the updater installs to lies within, so a name past one is held
// by none of them and the package is damaged. They are checked before any other work on a name,
// which then stays bounded however long or deep the names a package holds.

// A path on Linux is at most 4096 bytes, its end included (PATH_MAX); on Windows, where the
// updater asks for no long paths, 260 UTF-16 units (MAX_PATH). A name relative to the plug-ins
// folder is shorter still, and its depth is at most half its length.
inline constexpr std::size_t maxNameBytes = 4096;

// One part of a path: ext4 holds 255 bytes, NTFS, exFAT and FAT 255 UTF-16 units, never more
// units than bytes.
inline constexpr std::size_t maxPartUnits = 255;

// All the names of a package together. What the updater keeps of a package grows with its names'
// bytes, and its folders with them (a folder can be as short as two bytes of a name), so this keeps
// a package's memory bounded however its names are laid out. A real package's names take a few KiB.
inline constexpr std::size_t maxNamesTotalBytes = std::size_t{1} << 20;

} // namespace updater::name_bounds
