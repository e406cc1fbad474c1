/*
 * Merges a list of triangle commands into one vertex array and one index array, whose memory is
 * kept between calls, then uploads both through the vertex stream and issues a single indexed
 * draw.
 */
#include "gfx/api/ColoredTrisDrawer.h"

#include "gfx/api/AlphaBlending.h"

namespace gfx::api {

ColoredTrisDrawer::ColoredTrisDrawer() : stream({{0, 2, 0}, {1, 4, 2 * sizeof(float)}}, 6 * sizeof(float), true) {}

void ColoredTrisDrawer::draw(std::span<const payload::UiColoredTris> commands, shader::Shader& program,
                             const RenderParams& params) {
    if (commands.empty()) {
        return;
    }
    vertices.clear();
    indices.clear();
    std::uint32_t firstVertex = 0;
    for (const payload::UiColoredTris& command : commands) {
        const glm::vec4& color = command.color;
        for (const glm::vec2& vertex : command.vertices) {
            vertices.insert(vertices.end(), {vertex.x, vertex.y, color.r, color.g, color.b, color.a});
        }
        for (std::uint32_t index : command.indices) {
            // Indices count from 0 within their own command: after a first command of 4 vertices,
            // index 2 of the second becomes 6.
            indices.push_back(firstVertex + index);
        }
        firstVertex += static_cast<std::uint32_t>(command.vertices.size());
    }
    stream.bindAndUpload(vertices, indices);
    program.use(&params);
    enableAlphaBlending();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    VertexStream::unbind();
}

} // namespace gfx::api
