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

// Whether a file name has the form of those temporary files, which a killed program leaves.
bool isTemporaryFileName(std::string_view name);

// Whether the text is 16 lowercase hexadecimal digits, the random part of temporary names.
bool isRandomPart(std::string_view text);

} // namespace updater
