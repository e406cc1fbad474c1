#include "kwui/TextMeasure.h"

#include "gfx/FontAtlas.h"
#include "gfx/GLFont.h"

#include <utf8cpp/utf8.h>

namespace kwui {

namespace {

float sumOfAdvances(FontAtlas& atlas, const std::string& validText) {
    float width = 0.0f;
    for (auto it = validText.begin(); it != validText.end();) {
        if (const Character* glyph = atlas.getCharacter(utf8::unchecked::next(it))) {
            width += glyph->advanceX;
        }
    }
    return width;
}

} // namespace

int ScaledPixelSize(int fontSize, float scale) {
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

} // namespace kwui
