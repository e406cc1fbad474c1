#pragma once

#include <cstddef>
#include <string>

namespace kwui {

// UI text is UTF-8. These helpers never throw on malformed bytes: the text field's content may
// come from anywhere.

// Counts every byte that is not a continuation byte.
std::size_t CountCodePoints(const std::string& text);

// Removes the last code point with all its bytes; nothing on an empty text.
void RemoveLastCodePoint(std::string& text);

// Clipboard text made safe for a one-line field: malformed sequences become U+FFFD, control
// characters are dropped and the result holds at most maxPastedCodePoints code points, so a
// paste cannot grow glyph atlases and tables without bound.
std::string SanitizePastedText(const std::string& pasted);

inline constexpr std::size_t maxPastedCodePoints = 256;

} // namespace kwui
