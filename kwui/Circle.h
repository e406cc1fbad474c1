#pragma once

#include "kwui/IClickable.h"
#include "kwui/IMouseEventColor.h"

namespace kwui {

// A clickable filled circle in the state colour.
class Circle : public IMouseEventColor, public IClickable {
public:
    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;

    // Unscaled pixels.
    float radius = 2.0f;

protected:
    void updateSize(const Constraints& constraints) override;
};

} // namespace kwui
