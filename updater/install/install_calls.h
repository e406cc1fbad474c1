#pragma once

#include "updater/files/file_mover.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace updater {

// Asked before each file-system call an install makes, with the call's name and path; an error it
// gives is that call's outcome, the call not made. Tests stop or fail an install at any one of its
// calls with it.
using FileCallHook = std::function<std::error_code(std::string_view call, const std::filesystem::path& path)>;

// The file-system calls an install and its recovery make, each asked of the hook first.
class InstallCalls {
public:
    InstallCalls(FileMover move, FileCallHook hook) : mover(std::move(move)), hook(std::move(hook)) {}

    // The hook alone, for a call made elsewhere (creating, closing a file).
    std::error_code ask(std::string_view call, const std::filesystem::path& path) const {
        return hook ? hook(call, path) : std::error_code();
    }
    std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) const;
    // A rename within the staging folder, of the install's own bookkeeping: the hook is asked, the
    // mover is not.
    std::error_code renameInside(const std::filesystem::path& from, const std::filesystem::path& to) const;
    std::error_code makeFolder(const std::filesystem::path& folder, bool isPrivate) const;
    // Only an empty folder; a missing one is no error.
    std::error_code removeFolder(const std::filesystem::path& folder) const;
    // A missing file is no error.
    std::error_code removeFile(const std::filesystem::path& file) const;
    // A second name for the file, so it survives a rename over its first: a hard link, or, where
    // the file system has none, a copy with its permissions and time.
    std::error_code keepAs(const std::filesystem::path& file, const std::filesystem::path& kept) const;
    // The file's bytes or the folder's names written to disk.
    std::error_code flush(const std::filesystem::path& path) const;
    // The folder's names, then whatever else its volume holds, written to disk.
    std::error_code sync(const std::filesystem::path& folder) const;

private:
    FileMover mover;
    FileCallHook hook;
};

} // namespace updater
