#include "release/synced_files.h"

#include "foundation/NativeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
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
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPublishedFileMode));
    // Set, not left to the umask: a web server running as its own user must read it.
    if (out.get() < 0 || ::fchmod(out.get(), kPublishedFileMode) != 0) {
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

void setPublishedMode(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), kPublishedFileMode) != 0) {
        throw failure("set the mode of", file);
    }
}

void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made) {
    std::vector<std::filesystem::path> missing;
    for (auto at = folder; !std::filesystem::exists(std::filesystem::symlink_status(at)) && at.has_relative_path();
         at = at.parent_path()) {
        missing.push_back(at);
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (::mkdir(at->c_str(), kPublishedFolderMode) != 0) {
            // Made by another run meanwhile: not this run's to remove.
            if (errno == EEXIST && std::filesystem::is_directory(*at)) {
                continue;
            }
            throw failure("make the folder", *at);
        }
        made.push_back(*at);
        // Its name flushed too, so the files moved into it outlast a power cut.
        if (::chmod(at->c_str(), kPublishedFolderMode) != 0) {
            throw failure("set the mode of", *at);
        }
        syncPath(at->parent_path());
    }
}

void removeFolders(std::vector<std::filesystem::path> folders) {
    std::sort(folders.begin(), folders.end(),
              [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.native() > b.native(); });
    for (const auto& folder : folders) {
        native_files::removeFolder(folder);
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
