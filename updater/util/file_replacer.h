#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace updater {

// Raised when the new file was written but could not take the target's place.
class ReplaceError : public std::system_error {
public:
    using std::system_error::system_error;
};

// Writes the bytes to a temporary file created exclusively beside the target (never through a
// link) and renames it over the target, so a reader sees the old file or the new one, never half
// of one. The temporary file is removed on any failure.
void replaceFile(const std::filesystem::path& target, std::string_view bytes);

// Whether a file name has the form of those temporary files, which a killed program leaves.
bool isTemporaryFileName(std::string_view name);

// Whether the text is 16 lowercase hexadecimal digits, the random part of temporary names.
bool isRandomPart(std::string_view text);

} // namespace updater
