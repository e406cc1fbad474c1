#include "release/synced_files.h"

#include "foundation/NativeFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace korvid::release {
namespace {

std::runtime_error failure(const char* what, const std::filesystem::path& path) {
    return std::runtime_error(std::string("Cannot ") + what + " " + path.string() + ": " + std::strerror(errno));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    // Closes now, so a failing close is reported.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

private:
    int fd;
};

} // namespace

void writeSyncedFile(const std::filesystem::path& file, const std::string& bytes) {
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        throw failure("make", file);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw failure("write", file);
        }
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(out.get()) != 0 || !out.close()) {
        throw failure("write", file);
    }
}

void syncPath(const std::filesystem::path& path) {
    // Through a link by its target's name: a site folder may be one, and the flush never follows one.
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    if (!error) {
        error = native_files::flush(target);
    }
    if (error) {
        throw std::runtime_error("Cannot flush " + path.string() + ": " + error.message());
    }
}

void renameSynced(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to);
    syncPath(to.parent_path());
}

} // namespace korvid::release
