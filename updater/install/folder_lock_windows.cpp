#include "updater/install/folder_lock.h"

#include <windows.h>

#include <system_error>

namespace updater {

FolderLock::~FolderLock() {
    if (handle != nullptr) {
        ::CloseHandle(handle);
    }
}

std::optional<std::string> FolderLock::take() {
    if (isHeld) {
        return std::nullopt;
    }
    // No sharing: no other handle to the file opens while this one is held. A link at the name is
    // opened as itself, never followed.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        return code == ERROR_SHARING_VIOLATION ? std::string(heldElsewhere)
                                               : refusal(std::system_category().message(static_cast<int>(code)));
    }
    handle = file;
    isHeld = true;
    return std::nullopt;
}

} // namespace updater
