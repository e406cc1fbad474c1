#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace kwui {

// Rectangles are x, y, width, height with the origin at the bottom left and y up.
float GetRectRight(const glm::vec4& rect);
float GetRectTop(const glm::vec4& rect);

// All four edges count as inside; a NaN coordinate is outside.
bool PointInsideRect(const glm::vec2& point, const glm::vec4& rect);

} // namespace kwui
