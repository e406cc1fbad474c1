/*
 * Edge and hit-test arithmetic: the rectangle 10, 20, 30, 40 has its right edge at 40 and its top
 * at 60.
 */
#include "kwui/Rect.h"

namespace kwui {

float GetRectRight(const glm::vec4& rect) {
    return rect.x + rect.z;
}

float GetRectTop(const glm::vec4& rect) {
    return rect.y + rect.w;
}

bool PointInsideRect(const glm::vec2& point, const glm::vec4& rect) {
    return point.x >= rect.x && point.x <= GetRectRight(rect) && point.y >= rect.y && point.y <= GetRectTop(rect);
}

} // namespace kwui
