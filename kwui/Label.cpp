/*
 * Lays out and draws one run of text. Layout cuts it to the maximum width, then stores the cut and
 * its measured size; draw paints that stored cut while a limit is set, else the text itself.
 * Whoever replaces the text sets textChanged, which makes preLayout ask for a new cut and which
 * postLayout clears.
 */
#include "kwui/Label.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "kwui/TextMeasure.h"

namespace kwui {

Label::Label(std::string text, std::shared_ptr<GLFont> font, int fontSize)
    : font(std::move(font)), text(std::move(text)), fontSize(fontSize) {}

void Label::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden || text.empty()) {
        return;
    }
    updateDrawRect(origin);
    params.api->drawText(true, static_cast<std::uint64_t>(zOrder), drawnText(),
                         ScaledPixelSize(fontSize, effectiveScale), glm::vec2(drawRect.x, drawRect.y), color, font);
}

bool Label::preLayout(const Constraints& constraints, float parentScale) {
    return Widget::preLayout(constraints, parentScale) || textChanged;
}

void Label::updateSize(const Constraints& constraints) {
    show(cutText(*font, fontSize));
}

std::string Label::cutText(GLFont& face, int faceSize) const {
    // The limit is scaled along with the face: a maxWidth of 100 at scale 1.5 allows 150 pixels.
    return maxWidth > 0.0f ? TextCutToWidth(face, text, faceSize, effectiveScale, maxWidth * effectiveScale) : text;
}

void Label::show(std::string fitted) {
    shownText = std::move(fitted);
    size = MeasureText(*font, shownText, fontSize, effectiveScale);
}

void Label::postLayout(const Constraints& constraints, float parentScale) {
    Widget::postLayout(constraints, parentScale);
    textChanged = false;
}

} // namespace kwui
