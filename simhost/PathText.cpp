/*
 * Converts through char8_t, which std::filesystem reads as UTF-8 whatever the system's narrow
 * encoding.
 */
#include "simhost/PathText.h"

namespace simhost {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string nativePathText(const std::filesystem::path& path) {
    // make_preferred changes its object, so it works on a copy.
    return utf8FromPath(std::filesystem::path(path).make_preferred());
}

} // namespace simhost
