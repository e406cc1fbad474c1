#include "updater/util/made_folders.h"

#include "foundation/NativeFiles.h"
#include "updater/util/new_file.h"

namespace updater {

MadeFolders::MadeFolders(std::filesystem::path base) : base(std::move(base)) {}

MadeFolders::~MadeFolders() {
    std::error_code ignored;
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        std::filesystem::remove(*folder, ignored);
    }
}

void MadeFolders::make(const std::filesystem::path& relative) {
    std::filesystem::path current = base;
    std::filesystem::path shown;
    for (const auto& component : relative) {
        current /= component;
        shown /= component;
        const auto error = native_files::makeFolder(current, false);
        if (!error) {
            made.push_back(current);
            continue;
        }
        std::error_code kindError;
        // Checked before: anything but a real folder here appeared since, or is a case variant
        // of a file on a case-insensitive file system.
        if (error == std::errc::file_exists && native_files::kindAt(current, kindError) == native_files::Kind::folder) {
            continue;
        }
        throw fileError(error == std::errc::file_exists ? std::make_error_code(std::errc::not_a_directory) : error,
                        "Cannot create the folder", shown);
    }
}

} // namespace updater
