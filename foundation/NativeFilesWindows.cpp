/*
 * Carries out the same file operations through Win32 calls on wide paths, and through the C
 * runtime where a descriptor is wanted. A Handle carries the bits of a Win32 HANDLE. Durability is
 * handled file by file: close flushes what was written through the handle, flush does so for a
 * file named by its path, and the whole-volume step has nothing left to do. Permission questions
 * get only rough answers, so callers must still expect the operation itself to fail.
 */
#include "foundation/NativeFiles.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

namespace native_files {
namespace {

// Call it before any other Win32 call, which could replace the last error. CreateFileW and
// CreateDirectoryW report a taken name with different codes; both become std::errc::file_exists,
// so callers can test for it as on POSIX.
std::error_code lastError() {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(code), std::system_category()};
}

HANDLE handleOf(Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

// Share mode 0 keeps others from opening the file until it is closed. On failure the returned
// INVALID_HANDLE_VALUE reads as -1, like a failed POSIX descriptor.
Handle createExclusive(const std::filesystem::path& path, std::error_code& error) {
    // CREATE_NEW fails on any existing name, a link included, so nothing is written through one.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = file == INVALID_HANDLE_VALUE ? lastError() : std::error_code();
    return reinterpret_cast<Handle>(file);
}

int openUninherited(const std::filesystem::path& path, std::error_code& error) {
    // Text mode, as a file stream writes its lines.
    const int descriptor = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    // The C runtime reports through errno, so lastError does not apply here.
    error = descriptor < 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
    return descriptor;
}

std::error_code writeAll(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so larger texts go out in pieces of at most 1 GiB.
        // Without the cap, the cast would turn 5 GiB into 1 GiB.
        constexpr std::size_t chunk = 1 << 30;
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min(bytes.size(), chunk));
        if (!::WriteFile(handleOf(file), bytes.data(), size, &written, nullptr)) {
            return lastError();
        }
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code close(Handle file) {
    // Windows writes back no whole volume; each file goes to disk before it may be moved.
    const bool flushed = ::FlushFileBuffers(handleOf(file));
    // Taken before CloseHandle, which may change the last error. The handle is closed even when
    // the flush failed.
    const std::error_code error = flushed ? std::error_code() : lastError();
    ::CloseHandle(handleOf(file));
    return error;
}

std::error_code replacingMove(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Write-through returns only once the move is on disk. Copying is not allowed by these flags,
    // so a move to another volume fails instead of turning into a copy that could stop halfway.
    const bool moved = ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? std::error_code() : lastError();
}

std::error_code makeFolder(const std::filesystem::path& folder, bool) {
    // A new folder takes its parent's access list, which on Windows is already the user's.
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? std::error_code() : lastError();
}

std::error_code removeFolder(const std::filesystem::path& folder) {
    return ::RemoveDirectoryW(folder.c_str()) ? std::error_code() : lastError();
}

Kind kindAt(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // Either the name or a folder on the way to it does not exist. Other failures return
        // Kind::missing as well, but with the error set.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            error = {static_cast<int>(code), std::system_category()};
        }
        return Kind::missing;
    }
    // Must come before the folder test: a link to a folder carries both attributes. The attributes
    // are those of the link, not of its target.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Kind::link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Kind::folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? Kind::other : Kind::file;
}

std::uint64_t volumeOf(const std::filesystem::path& path, std::error_code& error) {
    // No access rights are needed to query the volume, and full sharing avoids conflicts with
    // other users of the file. FILE_FLAG_BACKUP_SEMANTICS is required to open a folder. Links are
    // followed, as the reparse-point flag is absent.
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError();
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information);
    error = known ? std::error_code() : lastError();
    ::CloseHandle(file);
    return information.dwVolumeSerialNumber;
}

std::size_t maxPartLength(const std::filesystem::path& folder, std::error_code& error) {
    // The volume's root can be the folder itself, which then needs room for a trailing backslash
    // and the closing NUL.
    std::wstring volume(folder.native().size() + 2, L'\0');
    DWORD limit = 0;
    // The first call fills in the root that the second one asks about. If either fails, the limit
    // stays 0, so check the error before using it.
    const bool known = ::GetVolumePathNameW(folder.c_str(), volume.data(), static_cast<DWORD>(volume.size())) &&
                       ::GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, &limit, nullptr, nullptr, 0);
    error = known ? std::error_code() : lastError();
    return limit;
}

bool mayCreateIn(const std::filesystem::path&) {
    // Access lists decide, and only the attempt tells; its failure is reported where it happens.
    return true;
}

bool mayReplaceIn(const std::filesystem::path& file, const std::filesystem::path&) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    // A missing file gives false, as does one marked read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::error_code flush(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return lastError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    // FlushFileBuffers needs a handle with write access, so a read-only file ends in an error
    // here. The reparse-point flag opens a link itself rather than the file behind it.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    const std::error_code error = ::FlushFileBuffers(file) ? std::error_code() : lastError();
    ::CloseHandle(file);
    return error;
}

std::error_code syncVolumeOf(const std::filesystem::path&) {
    // Each file is flushed on its own; NTFS journals the names.
    return {};
}

} // namespace native_files
