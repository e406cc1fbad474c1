#include "updater/install/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace updater {

FolderLock::~FolderLock() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

std::optional<std::string> FolderLock::take() {
    if (isHeld) {
        return std::nullopt;
    }
    if (descriptor < 0) {
        // Not through a link, and not handed to a program this one starts.
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            return refusal(std::generic_category().message(errno));
        }
    }
    // A lock of its own open file: a second updater in this very process is kept out too.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? heldElsewhere : refusal(std::generic_category().message(errno));
    }
    isHeld = true;
    return std::nullopt;
}

} // namespace updater
