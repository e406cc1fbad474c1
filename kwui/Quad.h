#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace kwui {

// Filled rectangles as indexed triangles for the coloured-triangle entry of the drawing API.
struct Quad {
    std::vector<glm::vec2> vertices;
    std::vector<std::uint32_t> indices;

    // Corners counter-clockwise from the bottom left; triangles 0, 2, 1 and 0, 3, 2.
    void append(const glm::vec4& rect);
};

} // namespace kwui
