/*
 * Opens the name, checks through the open handle that it is no reparse point, and passes ownership
 * on from handle to descriptor to stream. Each failure closes whichever of them owns the file at
 * that moment.
 */
#include "updater/files/no_link_reading.h"

#include "updater/files/new_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace updater {

std::FILE* openForReadingNoLink(const std::filesystem::path& path) {
    // Opening the reparse point itself, so a link is seen rather than followed.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw fileError({static_cast<int>(::GetLastError()), std::system_category()}, "Cannot read", path);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // Asked of the open handle rather than the path, so the answer is about the very file that
    // will be read. A query that fails is refused just as a link is.
    if (!::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(handle);
        throw fileError(std::make_error_code(std::errc::too_many_symbolic_link_levels), "Cannot read", path);
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        throw fileError(std::make_error_code(std::errc::too_many_files_open), "Cannot read", path);
    }
    std::FILE* file = ::_fdopen(descriptor, "rb");
    // The descriptor owns the handle by now: _close closes both, and a CloseHandle as well would
    // close it twice.
    if (file == nullptr) {
        ::_close(descriptor);
        throw fileError(std::make_error_code(std::errc::too_many_files_open), "Cannot read", path);
    }
    return file;
}

} // namespace updater
