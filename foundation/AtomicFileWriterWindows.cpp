#include "foundation/AtomicFileWriter.h"

#include <windows.h>

namespace util {

// A new file takes its folder's access list, as the file it replaces had.
void AtomicFileWriter::keepTargetPermissions() {}

std::error_code AtomicFileWriter::flushToDisk() {
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(file))) {
        return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    return {};
}

unsigned long AtomicFileWriter::processId() {
    return ::GetCurrentProcessId();
}

} // namespace util
