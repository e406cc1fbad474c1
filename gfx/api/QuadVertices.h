#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace gfx::api {

// Corners (x, y, u, v) of a quad: a top-left, b bottom-right, c bottom-left, d top-right.
struct QuadCorners {
    glm::vec4 a;
    glm::vec4 b;
    glm::vec4 c;
    glm::vec4 d;
};

// Appends the quad as two triangles (a b c and a d b) of vertices (x, y, u, v, colour).
inline void appendQuad(std::vector<float>& vertices, std::vector<std::uint32_t>& indices, const QuadCorners& corners,
                       const glm::vec4& color) {
    const auto first = static_cast<std::uint32_t>(vertices.size() / 8);
    for (const glm::vec4& corner : {corners.a, corners.b, corners.c, corners.d}) {
        vertices.insert(vertices.end(), {corner.x, corner.y, corner.z, corner.w, color.r, color.g, color.b, color.a});
    }
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 3, first + 1});
}

inline constexpr int quadVertexFloats = 8;

} // namespace gfx::api
