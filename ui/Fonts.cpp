/*
 * Creates the two fonts from the compiled-in data on demand. Both accessors pass their static slot
 * by reference to madeOnce, which fills it if empty and otherwise returns the font already there,
 * so callers share one instance per face.
 */
#include "ui/Fonts.h"

#include "kwui/TextMeasure.h"
#include "resources/fonts/FontData.h"

namespace korvid::ui {

std::shared_ptr<GLFont> Fonts::robotoBoldItalic;
std::shared_ptr<GLFont> Fonts::robotoMediumItalic;

std::shared_ptr<GLFont> Fonts::title() {
    return madeOnce(robotoBoldItalic, roboto_bold_italic_ttf, roboto_bold_italic_ttf_size);
}

std::shared_ptr<GLFont> Fonts::normal() {
    return madeOnce(robotoMediumItalic, roboto_medium_italic_ttf, roboto_medium_italic_ttf_size);
}

std::shared_ptr<GLFont> Fonts::madeOnce(std::shared_ptr<GLFont>& font, const unsigned char* data, int byteCount) {
    if (!font) {
        // The ellipsis of cut labels is in every atlas from the start, beside Latin-1.
        font = std::make_shared<GLFont>(data, static_cast<std::uint64_t>(byteCount),
                                        std::vector<std::uint32_t>{kwui::ellipsisCodePoint});
    }
    return font;
}

} // namespace korvid::ui
