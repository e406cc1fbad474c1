#pragma once

#include "foundation/NativeFiles.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace updater {

// A file that did not exist before, created exclusively and never through a link, with the file
// system's default permissions.
class NewFile {
public:
    // Throws std::system_error; std::errc::file_exists when something already has that name.
    explicit NewFile(std::filesystem::path path);
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void write(std::string_view bytes);
    // Throws when the last bytes could not be written.
    void close();

    const std::filesystem::path& path() const { return filePath; }

private:
    std::filesystem::path filePath;
    native_files::Handle handle = 0;
    bool isOpen = false;
};

// The error with a text that names the path.
std::system_error fileError(const std::error_code& error, std::string_view what, const std::filesystem::path& path);

} // namespace updater
