/*
 * Carries out the file operations with direct POSIX calls and reports failures as error codes made
 * from errno. A Handle is a plain file descriptor here. New content passes through
 * createExclusive, writeAll and close; a separate flush or syncVolumeOf is what forces it to disk,
 * and replacingMove puts it under its final name.
 */
#include "foundation/NativeFiles.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace native_files {
namespace {

// Must run right after the failed call, before anything else can change errno. The generic
// category lets callers compare with std::errc, so EEXIST equals std::errc::file_exists.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

} // namespace

Handle createExclusive(const std::filesystem::path& path, std::error_code& error) {
    // 0666 leaves the permissions to the umask, as for any new file.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = descriptor < 0 ? lastError() : std::error_code();
    return descriptor;
}

// Unlike createExclusive, this follows a link at the path and empties what it finds there.
int openUninherited(const std::filesystem::path& path, std::error_code& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    error = descriptor < 0 ? lastError() : std::error_code();
    return descriptor;
}

std::error_code writeAll(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        // The system may take fewer bytes than offered: if 4 of 10 are written, the next round
        // offers the remaining 6.
        const ssize_t written = ::write(static_cast<int>(file), bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before anything was written; the same bytes are offered again.
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// On Linux the descriptor is released even when an error is returned, so it must not be closed a
// second time.
std::error_code close(Handle file) {
    return ::close(static_cast<int>(file)) == 0 ? std::error_code() : lastError();
}

std::error_code replacingMove(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

std::error_code makeFolder(const std::filesystem::path& folder, bool isPrivate) {
    return ::mkdir(folder.c_str(), isPrivate ? 0700 : 0777) == 0 ? std::error_code() : lastError();
}

std::error_code removeFolder(const std::filesystem::path& folder) {
    return ::rmdir(folder.c_str()) == 0 ? std::error_code() : lastError();
}

Kind kindAt(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    struct stat status {};
    // lstat describes a link itself, where stat would describe its target.
    if (::lstat(path.c_str(), &status) != 0) {
        // Other failures also return Kind::missing, so callers must look at the error before they
        // trust that answer.
        if (errno != ENOENT) {
            error = lastError();
        }
        return Kind::missing;
    }
    if (S_ISLNK(status.st_mode)) {
        return Kind::link;
    }
    if (S_ISDIR(status.st_mode)) {
        return Kind::folder;
    }
    return S_ISREG(status.st_mode) ? Kind::file : Kind::other;
}

std::uint64_t volumeOf(const std::filesystem::path& path, std::error_code& error) {
    struct stat status {};
    error = ::stat(path.c_str(), &status) == 0 ? std::error_code() : lastError();
    // Means something only when the error is clear.
    return static_cast<std::uint64_t>(status.st_dev);
}

std::size_t maxPartLength(const std::filesystem::path& folder, std::error_code& error) {
    // pathconf returns -1 both for "no limit" and for a failure; only an errno cleared beforehand
    // tells them apart.
    errno = 0;
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // -1 without an error: the file system sets no limit.
    error = limit < 0 && errno != 0 ? lastError() : std::error_code();
    return limit < 0 ? SIZE_MAX : static_cast<std::size_t>(limit);
}

bool mayCreateIn(const std::filesystem::path& folder) {
    // Adding a name needs both write and search permission. AT_EACCESS checks the effective user,
    // the one that later calls act as.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// False when the file does not exist. In a folder of mode 1777 owned by root, user 1000 passes
// mayCreateIn but may not replace a file of user 1001. The file's own entry is examined without
// following a link, because rename replaces the link itself.
bool mayReplaceIn(const std::filesystem::path& file, const std::filesystem::path& folder) {
    struct stat fileStatus {};
    struct stat folderStatus {};
    if (!mayCreateIn(folder) || ::lstat(file.c_str(), &fileStatus) != 0 || ::stat(folder.c_str(), &folderStatus) != 0) {
        return false;
    }
    // A sticky folder lets only a file's owner, the folder's owner and root rename over a file.
    const uid_t user = ::geteuid();
    return (folderStatus.st_mode & S_ISVTX) == 0 || user == 0 || user == fileStatus.st_uid ||
           user == folderStatus.st_uid;
}

std::error_code flush(const std::filesystem::path& path) {
    // Read access is enough for fsync, and folders cannot be opened for writing.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return lastError();
    }
    // The error is taken before the descriptor is closed, since closing may change errno.
    const std::error_code error = ::fsync(descriptor) != 0 ? lastError() : std::error_code();
    ::close(descriptor);
    return error;
}

std::error_code syncVolumeOf(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return lastError();
    }
    // When the folder's own fsync fails, syncfs is skipped and errno still holds the first
    // failure.
    const int result = ::fsync(descriptor) == 0 ? ::syncfs(descriptor) : -1;
    const std::error_code error = result != 0 ? lastError() : std::error_code();
    ::close(descriptor);
    return error;
}

} // namespace native_files
