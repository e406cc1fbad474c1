/*
 * Converts between UTF-8 and Windows' UTF-16 and turns system error codes into readable UTF-8.
 * Both conversions call the system twice, first to measure and then to fill a string of exactly
 * that length. Malformed UTF-8 throws.
 */
#include "simhost/windows/WideText.h"

#include <stdexcept>

namespace simhost {

std::wstring utf16FromUtf8(std::string_view text) {
    // The system call treats a size of 0 as an error, so empty text must not reach the check
    // below.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) {
        throw std::invalid_argument("not UTF-8 text: " + std::string(text));
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8FromUtf16(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string systemErrorText(DWORD code) {
    wchar_t* message = nullptr;
    // The system allocates the message itself, hence the LocalFree below. For an unknown code,
    // message stays null and only the number is reported.
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text(message != nullptr ? message : L"", length);
    LocalFree(message);
    // System messages end in a line break, which would split the caller's sentence: code 5 gives
    // "error 5: Access is denied." on an English system.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.pop_back();
    }
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + utf8FromUtf16(text));
}

} // namespace simhost
