/*
 * Measures text with the glyphs of the font's atlas at the scaled pixel size, and shortens it from
 * either end to fit a width. Shortening works on decoded code points, so a cut never splits a
 * multi-byte character. Malformed UTF-8 is replaced before it is decoded, because the unchecked
 * decoder relies on valid input. With no atlas, the measured size is zero and the shortening
 * functions return the text as it came.
 */
#include "kwui/TextMeasure.h"

#include "gfx/FontAtlas.h"
#include "gfx/GLFont.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace kwui {

namespace {

float sumOfAdvances(FontAtlas& atlas, const std::string& validText) {
    float width = 0.0f;
    for (auto it = validText.begin(); it != validText.end();) {
        // next moves the iterator past the whole code point, even when there is no glyph for it.
        if (const Character* glyph = atlas.getCharacter(utf8::unchecked::next(it))) {
            width += glyph->advanceX;
        }
    }
    return width;
}

std::vector<std::uint32_t> decode(const std::string& text) {
    const std::string valid = utf8::is_valid(text) ? text : utf8::replace_invalid(text);
    std::vector<std::uint32_t> codePoints;
    utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(codePoints));
    return codePoints;
}

// The wider of the drawn width (advances and the kerning of each pair, as the drawing lays the
// glyphs out) and the measured one (advances only), so a fitted text fits by either.
float fittingWidth(FontAtlas& atlas, std::span<const std::uint32_t> codePoints) {
    float drawn = 0.0f;
    float measured = 0.0f;
    for (std::size_t at = 0; at < codePoints.size(); ++at) {
        if (const Character* glyph = atlas.getCharacter(codePoints[at])) {
            // The last code point has no successor and is kerned against 0.
            const std::uint32_t next = at + 1 < codePoints.size() ? codePoints[at + 1] : 0;
            drawn += glyph->advanceX + atlas.kerning(codePoints[at], next);
            measured += glyph->advanceX;
        }
    }
    // Two advances of 10 with kernings adding up to -1 give 19 drawn and 20 measured, so 20
    // counts; with +1 the drawn 21 does.
    return std::max(drawn, measured);
}

std::string encode(std::span<const std::uint32_t> codePoints) {
    std::string text;
    utf8::unchecked::utf32to8(codePoints.begin(), codePoints.end(), std::back_inserter(text));
    return text;
}

} // namespace

int ScaledPixelSize(int fontSize, float scale) {
    // A size of 16 at scale 1.1 is 17.6 and becomes 17.
    return static_cast<int>(static_cast<float>(fontSize) * scale);
}

glm::vec2 MeasureText(GLFont& font, const std::string& text, int fontSize, float scale) {
    const int pixelSize = ScaledPixelSize(fontSize, scale);
    std::shared_ptr<FontAtlas> atlas = font.getAtlas(pixelSize);
    if (!atlas) {
        return glm::vec2(0.0f);
    }
    const float width =
        utf8::is_valid(text) ? sumOfAdvances(*atlas, text) : sumOfAdvances(*atlas, utf8::replace_invalid(text));
    return glm::vec2(width, static_cast<float>(pixelSize));
}

std::string TextCutToWidth(GLFont& font, const std::string& text, int fontSize, float scale, float maxWidth) {
    std::shared_ptr<FontAtlas> atlas = font.getAtlas(ScaledPixelSize(fontSize, scale));
    std::vector<std::uint32_t> codePoints = decode(text);
    // The atlas test has to come first, as fittingWidth dereferences it. A text that fits is
    // returned with its original bytes, malformed ones included.
    if (!atlas || fittingWidth(*atlas, codePoints) <= maxWidth) {
        return text;
    }
    // Each shorter beginning with the ellipsis after it, until one fits; at worst the ellipsis alone.
    codePoints.push_back(ellipsisCodePoint);
    while (codePoints.size() > 1 && fittingWidth(*atlas, codePoints) > maxWidth) {
        // Erases the code point just before the ellipsis, which stays last: "abcd…" becomes
        // "abc…", then "ab…".
        codePoints.erase(codePoints.end() - 2);
    }
    return encode(codePoints);
}

std::string TextEndInWidth(GLFont& font, const std::string& text, int fontSize, float scale, float maxWidth) {
    std::shared_ptr<FontAtlas> atlas = font.getAtlas(ScaledPixelSize(fontSize, scale));
    const std::vector<std::uint32_t> codePoints = decode(text);
    if (!atlas) {
        return text;
    }
    std::span<const std::uint32_t> end(codePoints);
    // Drops code points from the front and measures the rest anew each time; if not even the last
    // one fits, the result is empty.
    while (!end.empty() && fittingWidth(*atlas, end) > maxWidth) {
        end = end.subspan(1);
    }
    // Equal sizes mean nothing was dropped, so the original bytes can be returned without
    // encoding.
    return end.size() == codePoints.size() ? text : encode(end);
}

} // namespace kwui
