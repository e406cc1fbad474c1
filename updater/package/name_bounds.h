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
// units than bytes. Where a package goes, its parts are held to that file system's own limit too
// (native_files::maxPartLength), in its own units: a part of 128 two-byte letters passes here and
// is too long for ext4.
inline constexpr std::size_t maxPartUnits = 255;

// The longest path, as written, that this system takes in one call, in the units of its native
// paths, the end not counted: Linux's PATH_MAX (4096 bytes with the end); Windows's MAX_PATH (260
// UTF-16 units with the end), and 248 for a folder, which must leave room for an 8.3 name.
#ifdef _WIN32
inline constexpr std::size_t maxFilePathLength = 259;
inline constexpr std::size_t maxFolderPathLength = 247;
inline constexpr const char* nativeUnits = "UTF-16 units";
#else
inline constexpr std::size_t maxFilePathLength = 4095;
inline constexpr std::size_t maxFolderPathLength = 4095;
inline constexpr const char* nativeUnits = "bytes";
#endif

// All the names of a package together. What the updater keeps of a package grows with its names'
// bytes, and its folders with them (a folder can be as short as two bytes of a name), so this keeps
// a package's memory bounded however its names are laid out. A real package's names take a few KiB.
inline constexpr std::size_t maxNamesTotalBytes = std::size_t{1} << 20;

} // namespace updater::name_bounds
