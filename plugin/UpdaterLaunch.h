#pragma once

#include <filesystem>

namespace korvid {

// Starts the updater program directly (no shell) in its own folder with no arguments. Linux
// replaces this process with it and returns only when that failed; Windows starts it as a new
// process and returns. A failed start is logged under "updater".
void handOverToUpdater(const std::filesystem::path& updater);

} // namespace korvid
