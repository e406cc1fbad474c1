/*
 * Draws a label in one of two faces, picked at each draw from the pointer state, with one cut of
 * the text serving both. Draw leaves its pick in font and fontSize, and the inherited show
 * measures with that pair at the next layout. Between the two, size can still be that of the other
 * face.
 */
#include "kwui/MouseResponsiveLabel.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "kwui/TextMeasure.h"

namespace kwui {

MouseResponsiveLabel::MouseResponsiveLabel(std::string text, const std::shared_ptr<GLFont>& font,
                                           std::shared_ptr<GLFont> hoverFont, int fontSize, int hoverFontSize)
    : Label(std::move(text), font, fontSize), normalFont(font), hoverFont(std::move(hoverFont)),
      normalFontSize(fontSize), hoverFontSize(hoverFontSize) {}

void MouseResponsiveLabel::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden || text.empty()) {
        return;
    }
    updateDrawRect(origin);
    const bool highlighted = leftPressed || hovered;
    font = highlighted ? hoverFont : normalFont;
    fontSize = highlighted ? hoverFontSize : normalFontSize;
    params.api->drawText(true, static_cast<std::uint64_t>(zOrder), drawnText(),
                         ScaledPixelSize(fontSize, effectiveScale), origin + position, stateColor(), font);
}

// Cuts of one text only differ in how much of its beginning they keep: the shorter fits both.
void MouseResponsiveLabel::updateSize(const Constraints& constraints) {
    std::string inNormalFace = cutText(*normalFont, normalFontSize);
    std::string inHoverFace = cutText(*hoverFont, hoverFontSize);
    // Sizes are in bytes. On a tie, as when there is no limit and both are the whole text, the
    // normal face's cut is taken.
    show(inHoverFace.size() < inNormalFace.size() ? std::move(inHoverFace) : std::move(inNormalFace));
}

} // namespace kwui
