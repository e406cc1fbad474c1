#pragma once

#include "kwui/Widget.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kwui {

// State colours that follow the pointer: pressed over hovered over active over normal.
class IMouseEventColor : public virtual Widget {
public:
    glm::vec4 stateColor() const;

    glm::vec3 normalColor{0.87f, 0.87f, 0.87f};
    glm::vec3 hoverColor{0.15f, 0.8f, 0.07f};
    glm::vec3 activeColor{0.15f, 0.56f, 0.07f};
    glm::vec3 pressedColor{0.133f, 0.357f, 0.059f};
    // The toggled state; only the owner switches it.
    bool active = false;
};

} // namespace kwui
