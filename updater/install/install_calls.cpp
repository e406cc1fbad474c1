/*
 * Puts the hook in front of the real file-system calls: each method that makes one first asks with
 * a call name and a path, and returns the hook's error at once, if there is one. Otherwise the
 * outcome of the call comes back as an error code. Where a call has two paths, the hook is told
 * the destination.
 */
#include "updater/install/install_calls.h"

#include "foundation/NativeFiles.h"

namespace updater {
namespace {

#ifndef _WIN32
// What a file system without hard links answers (FAT and exFAT).
bool hasNoLinks(const std::error_code& error) {
    // The last of these can also mean that one file has reached its limit of names; a copy serves
    // there too.
    return error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported ||
           error == std::errc::function_not_supported || error == std::errc::too_many_links;
}
#endif

std::error_code copyWhole(const std::filesystem::path& file, const std::filesystem::path& kept) {
    std::error_code error;
    std::filesystem::copy_file(file, kept, error);
    if (!error) {
        std::filesystem::last_write_time(kept, std::filesystem::last_write_time(file, error), error);
    }
    if (error) {
        // The removal has an error code of its own, so the caller still gets the one that says why
        // the copy failed.
        std::error_code ignored;
        std::filesystem::remove(kept, ignored);
    }
    return error;
}

} // namespace

std::error_code InstallCalls::move(const std::filesystem::path& from, const std::filesystem::path& to) const {
    if (auto error = ask("rename", to)) {
        return error;
    }
    return mover(from, to);
}

std::error_code InstallCalls::renameInside(const std::filesystem::path& from, const std::filesystem::path& to) const {
    // Asked under the same "rename" as move, so a hook that wants to tell the two apart has to go
    // by the path.
    if (auto error = ask("rename", to)) {
        return error;
    }
    return native_files::replacingMove(from, to);
}

std::error_code InstallCalls::makeFolder(const std::filesystem::path& folder, bool isPrivate) const {
    if (auto error = ask("mkdir", folder)) {
        return error;
    }
    return native_files::makeFolder(folder, isPrivate);
}

std::error_code InstallCalls::removeFolder(const std::filesystem::path& folder) const {
    if (auto error = ask("rmdir", folder)) {
        return error;
    }
    auto error = native_files::removeFolder(folder);
    return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

std::error_code InstallCalls::removeFile(const std::filesystem::path& file) const {
    if (auto error = ask("unlink", file)) {
        return error;
    }
    std::error_code error;
    // For a missing file this sets no error by itself, so nothing needs translating as it does in
    // removeFolder.
    std::filesystem::remove(file, error);
    return error;
}

std::error_code InstallCalls::keepAs(const std::filesystem::path& file, const std::filesystem::path& kept) const {
    if (auto error = ask("link", kept)) {
        return error;
    }
#ifdef _WIN32
    // A second link shares the file's open handles: while the simulator holds the binary, a put-back
    // could not remove the link, so Windows keeps a copy.
    return copyWhole(file, kept);
#else
    std::error_code error;
    std::filesystem::create_hard_link(file, kept, error);
    // Only an error that speaks of links leads to a copy. Others, such as a kept name that exists
    // already, are returned as they are.
    return error && hasNoLinks(error) ? copyWhole(file, kept) : error;
#endif
}

std::error_code InstallCalls::flush(const std::filesystem::path& path) const {
    if (auto error = ask("flush", path)) {
        return error;
    }
    return native_files::flush(path);
}

std::error_code InstallCalls::sync(const std::filesystem::path& folder) const {
    // Has a call name of its own, so a hook can fail this one and still let each flush through.
    if (auto error = ask("sync", folder)) {
        return error;
    }
    return native_files::syncVolumeOf(folder);
}

} // namespace updater
