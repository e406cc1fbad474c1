#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

class GLFont;

namespace kwui {

// The pixel size text is drawn at: the base size times the scale, truncated.
int ScaledPixelSize(int fontSize, float scale);

// Width: the sum of the glyphs' advances in the atlas of the scaled size (glyphs the atlas lacks
// are added; one that cannot be loaded adds nothing). Height: the scaled pixel size.
glm::vec2 MeasureText(GLFont& font, const std::string& text, int fontSize, float scale);

// The text as it fits in maxWidth pixels at the scaled size, both as measured and as drawn with
// kerning: the whole text when it fits, else its longest beginning that fits followed by "…"
// (U+2026), at worst the ellipsis alone.
std::string TextCutToWidth(GLFont& font, const std::string& text, int fontSize, float scale, float maxWidth);

// The longest end of the text that fits in maxWidth pixels at the scaled size, measured so.
std::string TextEndInWidth(GLFont& font, const std::string& text, int fontSize, float scale, float maxWidth);

inline constexpr std::uint32_t ellipsisCodePoint = 0x2026;

} // namespace kwui
