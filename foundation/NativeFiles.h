#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

// The file operations whose POSIX and Windows forms differ, each over std::filesystem paths (so
// Windows gets their UTF-16 form): NativeFilesPosix.cpp and NativeFilesWindows.cpp. The plug-in's
// file writer and the updater share them (library korvid_native_files).
namespace native_files {

using Handle = std::intptr_t;

// Creates a file that did not exist, never through a link, with the file system's default
// permissions. Sets the error, std::errc::file_exists when the name is taken.
Handle createExclusive(const std::filesystem::path& path, std::error_code& error);
std::error_code writeAll(Handle file, std::string_view bytes);
// Closes the file; the error when its last bytes did not reach the file system.
std::error_code close(Handle file);

// Opens the file for writing as a new, empty file (an existing one is emptied), as a C runtime
// descriptor that a program started from this process does not get: closed at exec on Linux, not
// inheritable on Windows. -1 and the error when it cannot.
int openUninherited(const std::filesystem::path& path, std::error_code& error);

// Gives the file the target's name, replacing a file of that name in one step (a plain rename
// on Windows fails over an existing file). Both stay as they were when it fails.
std::error_code replacingMove(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes one folder; std::errc::file_exists when the name is taken. A private folder only the
// user may open.
std::error_code makeFolder(const std::filesystem::path& folder, bool isPrivate);
// Removes an empty folder, and nothing else: never a file or a link of that name.
std::error_code removeFolder(const std::filesystem::path& folder);

enum class Kind { missing, file, folder, link, other };
// What is at the path, not following a link there. Missing is no error.
Kind kindAt(const std::filesystem::path& path, std::error_code& error);
// Which volume the path is on, following links: renames work only within one.
std::uint64_t volumeOf(const std::filesystem::path& path, std::error_code& error);
// The longest name one part of a path may have on the folder's file system, in the units of a
// native path (bytes on Linux, UTF-16 units on Windows); SIZE_MAX when it sets none.
std::size_t maxPartLength(const std::filesystem::path& folder, std::error_code& error);

// Whether this user may add names to the folder, and replace the file in it.
bool mayCreateIn(const std::filesystem::path& folder);
bool mayReplaceIn(const std::filesystem::path& file, const std::filesystem::path& folder);

// Writes one file's bytes, or one folder's names, to disk, never through a link at the path:
// fsync, which reaches FUSE file systems too (syncfs does not); FlushFileBuffers on Windows, where
// a folder's names need none (NTFS journals them).
std::error_code flush(const std::filesystem::path& path);
// The folder's names, then whatever else its volume still holds, written to disk.
std::error_code syncVolumeOf(const std::filesystem::path& folder);

} // namespace native_files
