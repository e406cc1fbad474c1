#pragma once

#include "kwui/IClickable.h"
#include "kwui/IMouseEventColor.h"
#include "kwui/Label.h"

namespace kwui {

// A clickable label whose colour, font and size follow the pointer. The font pair of the last
// draw is what the next layout measures; switching it does not force a layout. A text cut to the
// maximum width is cut so that it fits in both faces.
class MouseResponsiveLabel : public Label, public IMouseEventColor, public IClickable {
public:
    MouseResponsiveLabel(std::string text, const std::shared_ptr<GLFont>& font, std::shared_ptr<GLFont> hoverFont,
                         int fontSize, int hoverFontSize);

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;

    std::shared_ptr<GLFont> normalFont;
    // While the pointer is over the label or the left button is held on it.
    std::shared_ptr<GLFont> hoverFont;
    int normalFontSize;
    int hoverFontSize;

protected:
    void updateSize(const Constraints& constraints) override;
};

} // namespace kwui
