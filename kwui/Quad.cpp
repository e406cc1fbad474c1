/*
 * Appends a rectangle as four corners and six indices counted from the vertices already there: a
 * second rectangle gets 4, 6, 5, 4, 7, 6.
 */
#include "kwui/Quad.h"

namespace kwui {

void Quad::append(const glm::vec4& rect) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(
        vertices.end(),
        {{rect.x, rect.y}, {rect.x + rect.z, rect.y}, {rect.x + rect.z, rect.y + rect.w}, {rect.x, rect.y + rect.w}});
    for (std::uint32_t corner : {0u, 2u, 1u, 0u, 3u, 2u}) {
        indices.push_back(first + corner);
    }
}

} // namespace kwui
