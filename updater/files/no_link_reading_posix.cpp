/*
 * Opens with O_NOFOLLOW, so a link as the last component makes open itself fail, then wraps the
 * descriptor in a stream that owns it.
 */
#include "updater/files/no_link_reading.h"

#include "updater/files/new_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace updater {

std::FILE* openForReadingNoLink(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        throw fileError({errno, std::generic_category()}, "Cannot read", path);
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        // Saved before close, which may change errno. A failed fdopen leaves the descriptor open,
        // so it is closed here.
        const std::error_code error(errno, std::generic_category());
        ::close(descriptor);
        throw fileError(error, "Cannot read", path);
    }
    return file;
}

} // namespace updater
