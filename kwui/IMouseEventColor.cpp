/*
 * Gives one opaque colour for the widget's state, testing pressed first, so a pressed widget never
 * shows its hover colour.
 */
#include "kwui/IMouseEventColor.h"

namespace kwui {

glm::vec4 IMouseEventColor::stateColor() const {
    if (leftPressed) {
        return glm::vec4(pressedColor, 1.0f);
    }
    if (hovered) {
        return glm::vec4(hoverColor, 1.0f);
    }
    if (active) {
        return glm::vec4(activeColor, 1.0f);
    }
    return glm::vec4(normalColor, 1.0f);
}

} // namespace kwui
