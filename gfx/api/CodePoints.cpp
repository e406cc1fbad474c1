#include "gfx/api/CodePoints.h"

#include <utf8.h>

namespace gfx::api {

void decodeUtf8(std::string_view text, std::vector<std::uint32_t>& codePoints) {
    codePoints.clear();
    auto position = text.begin();
    while (position != text.end()) {
        std::uint32_t codePoint = 0;
        // Leaves the position unchanged on a malformed sequence; its first byte is dropped.
        if (utf8::internal::validate_next(position, text.end(), codePoint) == utf8::internal::UTF8_OK) {
            codePoints.push_back(codePoint);
        } else {
            ++position;
        }
    }
}

} // namespace gfx::api
