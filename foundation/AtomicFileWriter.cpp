#include "foundation/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace util {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// A symbolic link is written through, as writing the file in place would do.
std::filesystem::path resolvedTarget(const std::filesystem::path& target) {
    std::error_code ignored;
    if (std::filesystem::is_symlink(target, ignored)) {
        auto resolved = std::filesystem::weakly_canonical(target, ignored);
        if (!ignored) {
            return resolved;
        }
    }
    return target;
}

std::atomic<unsigned> temporaryCounter{0};

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : target(resolvedTarget(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

std::error_code AtomicFileWriter::open() {
    if (auto error = createUniqueTemporary()) {
        return error;
    }
    keepTargetPermissions();
    return {};
}

std::error_code AtomicFileWriter::createUniqueTemporary() {
    constexpr int kAttempts = 100;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                                 std::to_string(temporaryCounter++) + ".tmp";
        const auto candidate = target.parent_path() / name;
        // 0666 lets the umask decide, as for any newly written file.
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = candidate;
            return {};
        }
        error = lastError();
        if (errno != EEXIST) {
            break;
        }
    }
    return error;
}

void AtomicFileWriter::keepTargetPermissions() {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
}

std::error_code AtomicFileWriter::write(std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code AtomicFileWriter::commit() {
    if (::fsync(fd) != 0) {
        return lastError();
    }
    if (auto error = close()) {
        return error;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return lastError();
    }
    temporary.clear();
    return {};
}

std::error_code AtomicFileWriter::close() {
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        return lastError();
    }
    return {};
}

void AtomicFileWriter::discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

} // namespace util
