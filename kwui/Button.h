#pragma once

#include "kwui/IClickable.h"
#include "kwui/IMouseEventColor.h"

namespace kwui {

// A clickable picture: its texture tinted with the state colour.
class Button : public IMouseEventColor, public IClickable {
public:
    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
};

} // namespace kwui
