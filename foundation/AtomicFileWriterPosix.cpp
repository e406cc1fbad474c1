/*
 * Supplies the POSIX steps of AtomicFileWriter, working on the descriptor that open created.
 */
#include "foundation/AtomicFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {

void AtomicFileWriter::keepTargetPermissions() {
    struct stat existing {};
    // For a target that does not exist yet stat fails, and the temporary keeps its creation mode.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(static_cast<int>(file), existing.st_mode & 07777);
    }
}

std::error_code AtomicFileWriter::flushToDisk() {
    if (::fsync(static_cast<int>(file)) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

unsigned long AtomicFileWriter::processId() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace util
