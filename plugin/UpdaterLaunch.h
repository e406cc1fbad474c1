#pragma once

#include <filesystem>

namespace korvid {

// Replaces this process with the updater program, run directly (no shell) in its own folder with
// no arguments. Returns only when that failed, after logging why.
void replaceProcessWithUpdater(const std::filesystem::path& updater);

} // namespace korvid
