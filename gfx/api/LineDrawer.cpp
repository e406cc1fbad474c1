/*
 * Turns each line into two vertices of position, depth and colour, then draws the whole list with
 * one unindexed GL_LINES call.
 */
#include "gfx/api/LineDrawer.h"

namespace gfx::api {

namespace {

constexpr GLsizei lineVertexStride = 7 * sizeof(float);

void appendVertex(std::vector<float>& vertices, glm::vec2 position, float depth, glm::vec4 color) {
    vertices.insert(vertices.end(), {position.x, position.y, depth, color.r, color.g, color.b, color.a});
}

} // namespace

LineDrawer::LineDrawer() : stream({{0, 3, 0}, {1, 4, 3 * sizeof(float)}}, lineVertexStride, false) {}

void LineDrawer::draw(std::span<const payload::UiLine> lines, shader::Shader& program, const RenderParams& params) {
    if (lines.empty()) {
        return;
    }
    // params.frameVariables must point at the current frame's values before a non-empty list is
    // drawn.
    const float depth = params.frameVariables->ndcNearClip;
    vertices.clear();
    for (const payload::UiLine& line : lines) {
        appendVertex(vertices, line.from, depth, line.color);
        appendVertex(vertices, line.to, depth, line.color);
    }
    stream.bindAndUpload(vertices);
    program.use(&params);
    // The count is in vertices, not floats: 3 lines give 6 vertices, held in 42 floats.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * lines.size()));
    VertexStream::unbind();
}

} // namespace gfx::api
