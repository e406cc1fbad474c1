#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvid::release {

// What the tool puts into a site, whatever the umask, so a web server running as its own user
// serves it.
inline constexpr mode_t kPublishedFileMode = 0644;
inline constexpr mode_t kPublishedFolderMode = 0755;

// Writes the file whole, with the published mode, and flushes it to the disk before it returns, so
// a rename that follows never puts a file into place whose bytes a power cut could still lose;
// throws naming the file.
void writeSyncedFile(const std::filesystem::path& file, const std::string& bytes);

// Gives a file another writer made the published mode.
void setPublishedMode(const std::filesystem::path& file);

// Makes the folder and its missing parents with the published mode, noting in `made` each one
// this call made.
void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made);
// Removes the folders a run made, the deepest first; those that are not empty stay.
void removeFolders(std::vector<std::filesystem::path> folders);

// Flushes an existing file's bytes, or a folder's names after a rename or a removal in it.
void syncPath(const std::filesystem::path& path);

// Moves a finished file into its place in the site; tests give one that fails or stops the run.
using FileMove = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The move of a run: a rename, then the target's folder flushed, so the next move cannot reach
// the disk before this one.
void renameSynced(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace korvid::release
