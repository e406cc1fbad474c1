/*
 * Packs each circle into one seven-float vertex and draws the list as points, with the radius
 * travelling as the third position component.
 */
#include "gfx/api/CircleDrawer.h"

#include "gfx/api/AlphaBlending.h"

namespace gfx::api {

// Three floats for centre and radius, then colour at byte 12, with 28 bytes per vertex.
CircleDrawer::CircleDrawer() : stream({{0, 3, 0}, {1, 4, 3 * sizeof(float)}}, 7 * sizeof(float), false) {}

void CircleDrawer::draw(std::span<const payload::UiCircle> circles, shader::Shader& program,
                        const RenderParams& params) {
    if (circles.empty()) {
        return;
    }
    vertices.clear();
    for (const payload::UiCircle& circle : circles) {
        const glm::vec4& color = circle.color;
        vertices.insert(vertices.end(),
                        {circle.center.x, circle.center.y, circle.radius, color.r, color.g, color.b, color.a});
    }
    stream.bindAndUpload(vertices);
    glEnable(GL_PROGRAM_POINT_SIZE);
    enableAlphaBlending();
    program.use(&params);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(circles.size()));
    // Back to off, the value the plug-in's baseline gives it.
    glDisable(GL_PROGRAM_POINT_SIZE);
    VertexStream::unbind();
}

} // namespace gfx::api
