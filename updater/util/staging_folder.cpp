#include "updater/util/staging_folder.h"

#include "foundation/NativeFiles.h"
#include "updater/util/file_replacer.h"

#include <fmt/format.h>

#include <random>

namespace updater {
namespace {

constexpr std::string_view stagingPrefix = ".update-staging-";

} // namespace

StagingFolder::StagingFolder(const std::filesystem::path& parent, FileMover move) : move(std::move(move)) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int attempts = 16;
    for (int i = 0; i < attempts; ++i) {
        folder = parent / fmt::format("{}{:016x}", stagingPrefix, random());
        const auto error = native_files::makeFolder(folder, true);
        if (!error) {
            break;
        }
        if (error != std::errc::file_exists || i + 1 == attempts) {
            throw fileError(error, "Cannot make the staging folder", folder);
        }
    }
    std::error_code error;
    folderVolume = native_files::volumeOf(folder, error);
    if (error) {
        const auto failure = fileError(error, "Cannot use the staging folder", folder);
        std::filesystem::remove(folder, error);
        throw failure;
    }
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    for (const std::string& name : files) {
        std::filesystem::remove(folder / name, ignored);
    }
    // An error leaves the folder for the next update's clean-up.
    std::filesystem::remove(folder, ignored);
}

NewFile StagingFolder::createFile(const std::string& name) {
    NewFile file(folder / name);
    files.insert(name);
    return file;
}

void StagingFolder::moveTo(const std::string& name, const std::filesystem::path& target) {
    if (const auto error = move(folder / name, target)) {
        throw ReplaceError(error, fmt::format("Cannot replace {}", target.string()));
    }
    files.erase(name);
}

void StagingFolder::takeIn(const std::filesystem::path& file, const std::string& name) {
    if (const auto error = move(file, folder / name)) {
        throw ReplaceError(error, fmt::format("Cannot move {} aside", file.string()));
    }
    files.insert(name);
}

void StagingFolder::sync() const {
    if (const auto error = native_files::syncVolumeOf(folder)) {
        throw fileError(error, "Cannot write to disk the files in", folder);
    }
}

bool StagingFolder::isStagingName(std::string_view name) {
    return name.starts_with(stagingPrefix) && isRandomPart(name.substr(stagingPrefix.size()));
}

} // namespace updater
