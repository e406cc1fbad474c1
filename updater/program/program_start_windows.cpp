/*
 * The Windows side: narrows where DLLs are loaded from and shows start failures in a message box.
 */
#include "updater/program/program_start.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace updater {

namespace {

std::wstring utf16FromUtf8(std::string_view text) {
    // The first call only measures, the second converts. Empty or failed input measures 0 and
    // gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

} // namespace

void restrictLibrarySearch() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
}

void showStartFailure(std::string_view message) {
    MessageBoxW(nullptr, utf16FromUtf8(message).c_str(), L"Korvid Updater", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace updater
