#pragma once

#include <optional>
#include <span>
#include <string>

namespace kwui {

// stb_truetype, which ImGui builds its atlas with, trusts every offset, length and count in a font
// file: a damaged one makes it read past the end of the file, recurse without end or assert. This
// reads the parts it uses (the table directory, the metrics, the character map, every glyph's
// outline) with each offset checked against the file's size first.
class FontFileCheck {
public:
    // Why the file is no TrueType font stb_truetype can read safely, or nothing when it is one.
    static std::optional<std::string> problemOf(std::span<const unsigned char> file);
};

} // namespace kwui
