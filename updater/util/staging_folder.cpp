/*
 * Manages a randomly named folder through which an update's files pass. The set of names is the
 * heart of it: a name enters when a file is created, copied or moved in, and leaves when the file
 * is moved out or removed, each time only after the operation succeeded. removeAll, also run by
 * the destructor, deletes just those names and then the folder. Operations go through the shared
 * InstallCalls, whose errors become exceptions, except in removeAll, which returns the first one.
 */
#include "updater/util/staging_folder.h"

#include "foundation/NativeFiles.h"
#include "updater/util/file_replacer.h"

#include <fmt/format.h>

#include <random>

namespace updater {
namespace {

constexpr std::string_view stagingPrefix = ".update-staging-";

} // namespace

StagingFolder::StagingFolder(const std::filesystem::path& parent, const InstallCalls& calls) : calls(calls) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int attempts = 16;
    // Only a name already taken leads to another try, for 16 tries at most; any other error throws
    // at once. Names end in 16 hex digits, padded with zeros.
    for (int i = 0; i < attempts; ++i) {
        folder = parent / fmt::format("{}{:016x}", stagingPrefix, random());
        const auto error = calls.makeFolder(folder, true);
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
        // Built before the removal below, which overwrites error. The folder is removed here
        // because the destructor does not run when a constructor throws.
        const auto failure = fileError(error, "Cannot use the staging folder", folder);
        std::filesystem::remove(folder, error);
        throw failure;
    }
}

StagingFolder::~StagingFolder() {
    removeAll();
}

std::error_code StagingFolder::removeAll() {
    std::error_code first;
    if (kept) {
        return first;
    }
    // Set before anything is deleted, so a later call, such as the destructor's after an explicit
    // removeAll, returns at once without an error.
    kept = true;
    for (const std::string& name : files) {
        // A failure does not stop the loop: the other files are still tried, and only the first
        // error is kept for the caller.
        if (auto error = calls.removeFile(folder / name); error && !first) {
            first = error;
        }
    }
    files.clear();
    if (auto error = calls.removeFolder(folder); error && !first) {
        first = error;
    }
    return first;
}

NewFile StagingFolder::createFile(const std::string& name) {
    if (const auto error = calls.ask("create", folder / name)) {
        throw fileError(error, "Cannot create", folder / name);
    }
    NewFile file(folder / name);
    // Added only after the file was made, so a name that was already taken by something else is
    // not deleted during cleanup.
    files.insert(name);
    return file;
}

void StagingFolder::close(NewFile& file) const {
    if (const auto error = calls.ask("close", file.path())) {
        throw fileError(error, "Cannot write", file.path());
    }
    file.close();
}

void StagingFolder::moveTo(const std::string& name, const std::filesystem::path& target) {
    if (const auto error = calls.move(folder / name, target)) {
        throw ReplaceError(error, fmt::format("Cannot replace {}", target.string()));
    }
    files.erase(name);
}

void StagingFolder::takeIn(const std::filesystem::path& file, const std::string& name) {
    if (const auto error = calls.move(file, folder / name)) {
        throw ReplaceError(error, fmt::format("Cannot move {} aside", file.string()));
    }
    files.insert(name);
}

void StagingFolder::keepCopy(const std::filesystem::path& file, const std::string& name) {
    if (const auto error = calls.keepAs(file, folder / name)) {
        throw ReplaceError(error, fmt::format("Cannot keep {} in the staging folder", file.string()));
    }
    // Tracked like the other files, so this one goes with the folder unless it is moved out or
    // released first.
    files.insert(name);
}

void StagingFolder::rename(const std::string& from, const std::string& to) {
    if (const auto error = calls.renameInside(folder / from, folder / to)) {
        throw fileError(error, "Cannot rename", folder / from);
    }
    files.erase(from);
    files.insert(to);
}

void StagingFolder::remove(const std::string& name) {
    if (const auto error = calls.removeFile(folder / name)) {
        throw fileError(error, "Cannot remove", folder / name);
    }
    files.erase(name);
}

void StagingFolder::sync() const {
    if (const auto error = calls.sync(folder)) {
        throw fileError(error, "Cannot write to disk the files in", folder);
    }
}

bool StagingFolder::isStagingName(std::string_view name) {
    // The prefix alone is not enough; what follows it must also pass isRandomPart.
    return name.starts_with(stagingPrefix) && isRandomPart(name.substr(stagingPrefix.size()));
}

} // namespace updater
