#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace korvid::release {

// Writes the file whole and flushes it to the disk before it returns, so a rename that follows
// never puts a file into place whose bytes a power cut could still lose; throws naming the file.
void writeSyncedFile(const std::filesystem::path& file, const std::string& bytes);

// Flushes an existing file's bytes, or a folder's names after a rename or a removal in it.
void syncPath(const std::filesystem::path& path);

// Moves a finished file into its place in the site; tests give one that fails or stops the run.
using FileMove = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The move of a run: a rename, then the target's folder flushed, so the next move cannot reach
// the disk before this one.
void renameSynced(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace korvid::release
