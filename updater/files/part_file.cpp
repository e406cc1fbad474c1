/*
 * Creates a randomly named file in the target's own folder, so the final rename stays within one
 * folder, and removes it again unless that rename succeeded. The file is closed before either the
 * rename or the removal.
 */
#include "updater/files/part_file.h"

#include "foundation/NativeFiles.h"
#include "updater/files/file_mover.h"
#include "updater/files/utf8_path.h"

#include <fmt/format.h>

#include <random>

namespace updater {

PartFile::PartFile(const std::filesystem::path& target) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int attempts = 16;
    for (int i = 0; i < attempts && !file; ++i) {
        const auto name = pathFromUtf8(fmt::format(".{}.{:016x}.part", utf8Text(target.filename()), random()));
        try {
            file.emplace(target.parent_path() / name);
        } catch (const std::system_error& failure) {
            // Only a name already taken leads to another try; any other failure, or the sixteenth
            // taken name, is thrown on, so the constructor never finishes without a file.
            if (failure.code() != std::errc::file_exists || i + 1 == attempts) {
                throw;
            }
        }
    }
}

PartFile::~PartFile() {
    discard();
}

void PartFile::discard() {
    if (!renamed && file) {
        // A copy, as reset destroys the NewFile that holds the path.
        const std::filesystem::path path = file->path();
        // Closed first: Windows removes no open file.
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

void PartFile::completeAs(const std::filesystem::path& target) {
    file->close();
    if (const auto error = native_files::replacingMove(file->path(), target)) {
        throw ReplaceError(error, fmt::format("Cannot replace {}", target.string()));
    }
    // Set only after the move, so a failed close or move leaves the file for discard to remove.
    renamed = true;
}

} // namespace updater
