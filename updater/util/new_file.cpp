/*
 * Owns the descriptor of a file that must not exist before: O_EXCL makes the constructor throw
 * when the name is taken, even by a link. The caller writes and then calls close; the destructor
 * closes what is still open but drops the result, so only close reports a late write error.
 */
#include "updater/util/new_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace updater {

std::system_error lastError(std::string_view what, const std::filesystem::path& path) {
    return std::system_error(errno, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

NewFile::NewFile(std::filesystem::path path) : filePath(std::move(path)) {
    // 0666 leaves the permissions to the umask, as for any new file.
    descriptor = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw lastError("Cannot create", filePath);
    }
}

NewFile::NewFile(NewFile&& other) noexcept : filePath(std::move(other.filePath)), descriptor(other.descriptor) {
    other.descriptor = -1;
}

NewFile::~NewFile() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

void NewFile::write(std::string_view bytes) {
    // The system may take fewer bytes than asked, so the rest is offered again; a call interrupted
    // by a signal is repeated.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw lastError("Cannot write", filePath);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void NewFile::close() {
    const int result = ::close(descriptor);
    // Cleared before the result is looked at, so the destructor does not close the descriptor a
    // second time when this throws.
    descriptor = -1;
    if (result != 0) {
        throw lastError("Cannot write", filePath);
    }
}

} // namespace updater
