#pragma once

#include <cstdio>
#include <filesystem>

namespace updater {

// Opens a file for reading in binary mode, refusing a link at its name, so what is read is the
// file the program wrote there. Throws std::system_error naming the path.
std::FILE* openForReadingNoLink(const std::filesystem::path& path);

} // namespace updater
