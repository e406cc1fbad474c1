#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace updater {

// Gives a file the target's name, replacing a file there (native_files::replacingMove). Every
// rename of an install goes through one, so a test can make any of them fail.
using FileMover = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Raised when the new file was written but could not take the target's place.
class ReplaceError : public std::system_error {
public:
    using std::system_error::system_error;
};

} // namespace updater
