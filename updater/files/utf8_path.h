#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// Every path made from text (a ZIP entry's name, a name put together) goes through these: on
// Windows the narrow path constructor reads the ANSI code page, not UTF-8. The text must be
// valid UTF-8; the conversion throws otherwise.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Whether the bytes are UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF.
bool isValidUtf8(std::string_view text);

} // namespace updater
