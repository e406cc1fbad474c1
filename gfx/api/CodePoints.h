#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gfx::api {

// Decodes UTF-8 into `codePoints` (emptied first, its capacity kept). Malformed sequences,
// surrogates and code points above U+10FFFF are skipped.
void decodeUtf8(std::string_view text, std::vector<std::uint32_t>& codePoints);

} // namespace gfx::api
