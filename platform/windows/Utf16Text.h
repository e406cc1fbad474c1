#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// UTF-16 text as UTF-8, up to its first NUL and never past `text`'s end. A lone surrogate becomes
// U+FFFD; characters that would take the result past `maxBytes` are left out, whole.
std::string Utf8FromUtf16(std::u16string_view text, std::size_t maxBytes = std::string::npos);

} // namespace util
