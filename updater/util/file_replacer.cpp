#include "updater/util/file_replacer.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace updater {
namespace {

std::system_error lastError(std::string_view what, const std::filesystem::path& path) {
    return std::system_error(errno, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        constexpr int attempts = 16;
        for (int i = 0; i < attempts && descriptor < 0; ++i) {
            path = target.parent_path() /
                   fmt::format(".{}.{:016x}.part", target.filename().string(), random());
            // 0666 leaves the permissions to the umask, as for any new file.
            descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST) {
                break;
            }
        }
        if (descriptor < 0) {
            throw lastError("Cannot create a file beside", target);
        }
    }

    ~TemporaryFile() {
        closeDescriptor();
        if (!renamed) {
            ::unlink(path.c_str());
        }
    }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw lastError("Cannot write", path);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        if (closeDescriptor() != 0) {
            throw lastError("Cannot write", path);
        }
    }

    void renameTo(const std::filesystem::path& target) {
        if (::rename(path.c_str(), target.c_str()) != 0) {
            throw ReplaceError(errno, std::generic_category(), fmt::format("Cannot replace {}", target.string()));
        }
        renamed = true;
    }

private:
    int closeDescriptor() {
        int result = 0;
        if (descriptor >= 0) {
            result = ::close(descriptor);
            descriptor = -1;
        }
        return result;
    }

    std::filesystem::path path;
    int descriptor = -1;
    bool renamed = false;
};

} // namespace

void replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    TemporaryFile temporary(target);
    temporary.write(bytes);
    temporary.renameTo(target);
}

} // namespace updater
