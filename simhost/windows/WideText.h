#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace simhost {

// UTF-8 and the UTF-16 the Windows functions take. Text that is not valid UTF-8 raises
// std::invalid_argument; unpaired surrogates become U+FFFD.
std::wstring utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::wstring_view text);

// The system's code and text for an error, such as "error 126: The specified module could not be found."
std::string systemErrorText(DWORD code);

} // namespace simhost
