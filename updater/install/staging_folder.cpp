/*
 * Creates a randomly named folder for an update's files, moves files in and out of it through the
 * InstallCalls object, and deletes it at the end. Names passed to the methods are joined to the
 * folder's path. The destructor calls removeAll, which the kept flag turns into a no-op after
 * keepAll or an earlier removeAll. Moves to and from places outside report ReplaceError, while
 * work inside the folder reports through fileError. The calls object is held by reference, so it
 * must outlive the folder.
 */
#include "updater/install/staging_folder.h"

#include "foundation/NativeFiles.h"
#include "updater/files/file_mover.h"
#include "updater/files/temporary_names.h"
#include "updater/package/zip_archive.h"

#include <fmt/format.h>

#include <charconv>
#include <random>
#include <vector>

namespace updater {
namespace {

// These 16 characters plus the 16 hex digits the constructor appends make the 32 of nameLength, so
// the prefix, the digit count and that constant must change together.
constexpr std::string_view stagingPrefix = ".update-staging-";

} // namespace

StagingFolder::StagingFolder(const std::filesystem::path& parent, const InstallCalls& calls) : calls(calls) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int attempts = 16;
    for (int i = 0; i < attempts; ++i) {
        folder = parent / fmt::format("{}{:016x}", stagingPrefix, random());
        const auto error = calls.makeFolder(folder, true);
        if (!error) {
            break;
        }
        // Only a name that is already taken is worth another random try; a different error, or a
        // taken name on the sixteenth try, ends the loop by throwing.
        if (error != std::errc::file_exists || i + 1 == attempts) {
            throw fileError(error, "Cannot make the staging folder", folder);
        }
    }
    std::error_code error;
    folderVolume = native_files::volumeOf(folder, error);
    if (error) {
        // Built before the removal, which overwrites error. The folder has to be removed by hand
        // here, because the destructor does not run for an object whose constructor throws.
        const auto failure = fileError(error, "Cannot use the staging folder", folder);
        std::filesystem::remove(folder, error);
        throw failure;
    }
}

StagingFolder::~StagingFolder() {
    removeAll();
}

std::error_code StagingFolder::removeAll() {
    if (kept) {
        return {};
    }
    // Set before the removal and whatever its result, so the destructor does not try again after
    // an explicit call.
    kept = true;
    return removeFolder(folder, calls);
}

std::error_code StagingFolder::removeFolder(const std::filesystem::path& folder, const InstallCalls& calls) {
    // Also receives the error of opening the folder; then no files are listed, but removing the
    // folder is still tried.
    std::error_code first;
    std::vector<std::filesystem::path> files;
    // Collected first, so nothing is removed under the walk's feet.
    for (const auto& entry : std::filesystem::directory_iterator(folder, first)) {
        std::error_code kindError;
        // A link is a kind of its own, so it is listed like a file and the folder it points to is
        // not entered.
        if (native_files::kindAt(entry.path(), kindError) != native_files::Kind::folder) {
            files.push_back(entry.path());
        }
    }
    for (const auto& file : files) {
        // A failure does not stop the loop: as much as possible is removed, and the first error is
        // the one reported.
        if (auto error = calls.removeFile(file); error && !first) {
            first = error;
        }
    }
    if (auto error = calls.removeFolder(folder); error && !first) {
        first = error;
    }
    return first;
}

NewFile StagingFolder::createFile(const std::string& name) {
    // The calls object can refuse the step by returning an error, and then no NewFile is
    // constructed.
    if (const auto error = calls.ask("create", folder / name)) {
        throw fileError(error, "Cannot create", folder / name);
    }
    return NewFile(folder / name);
}

void StagingFolder::close(NewFile& file) const {
    if (const auto error = calls.ask("close", file.path())) {
        throw fileError(error, "Cannot write", file.path());
    }
    file.close();
}

void StagingFolder::moveTo(const std::string& name, const std::filesystem::path& target) {
    if (const auto error = calls.move(folder / name, target)) {
        // ReplacedFiles::undo catches this type alone, so another exception type here would break
        // off a putBack halfway.
        throw ReplaceError(error, fmt::format("Cannot replace {}", target.string()));
    }
}

void StagingFolder::takeIn(const std::filesystem::path& file, const std::string& name) {
    if (const auto error = calls.move(file, folder / name)) {
        throw ReplaceError(error, fmt::format("Cannot move {} aside", file.string()));
    }
}

void StagingFolder::keepCopy(const std::filesystem::path& file, const std::string& name) {
    if (const auto error = calls.keepAs(file, folder / name)) {
        throw ReplaceError(error, fmt::format("Cannot keep {} in the staging folder", file.string()));
    }
}

void StagingFolder::rename(const std::string& from, const std::string& to) {
    if (const auto error = calls.renameInside(folder / from, folder / to)) {
        throw fileError(error, "Cannot rename", folder / from);
    }
}

void StagingFolder::remove(const std::string& name) {
    if (const auto error = calls.removeFile(folder / name)) {
        throw fileError(error, "Cannot remove", folder / name);
    }
}

void StagingFolder::writeToDisk() const {
    // The volume first, in one go; each file and the folder's names then cost little more, and
    // reach a FUSE file system too, which the volume's sync does not.
    sync();
    std::error_code walkError;
    for (const auto& entry : std::filesystem::directory_iterator(folder, walkError)) {
        if (const auto error = calls.flush(entry.path())) {
            throw fileError(error, "Cannot write to disk", entry.path());
        }
    }
    // If the folder could not be opened the loop ran zero times, so without this check unflushed
    // files would pass for written.
    if (walkError) {
        throw fileError(walkError, "Cannot look through", folder);
    }
    // Last, so that the names are flushed after the contents they refer to.
    if (const auto error = calls.flush(folder)) {
        throw fileError(error, "Cannot write to disk the names in", folder);
    }
}

void StagingFolder::sync() const {
    if (const auto error = calls.sync(folder)) {
        throw fileError(error, "Cannot write to disk the files in", folder);
    }
}

bool StagingFolder::isStagingName(std::string_view name) {
    // The prefix test comes first because substr throws when the name is shorter than the prefix.
    return name.starts_with(stagingPrefix) && isRandomPart(name.substr(stagingPrefix.size()));
}

std::string StagingFolder::stagedNameOf(std::size_t entryIndex) {
    return std::to_string(entryIndex);
}

bool StagingFolder::isStagedName(std::string_view name) {
    std::size_t index = 0;
    const char* end = name.data() + name.size();
    // For "007" the parse gives 7, which stagedNameOf writes as "7", so the comparison fails; for
    // "3/../x" it stops at the slash, short of the end. An empty name or a number too large for
    // the type fails in ec.
    const auto parsed = std::from_chars(name.data(), end, index);
    // Only what stagedNameOf writes: "007", "-1" or "3/../x" are no names of it.
    return parsed.ec == std::errc() && parsed.ptr == end && index < ZipArchive::maxEntries &&
           stagedNameOf(index) == name;
}

} // namespace updater
