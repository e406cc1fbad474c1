/*
 * Draws textured rectangles in batches that share a texture and a grayscale flag. The flag picks
 * the program, each rectangle is converted from window pixels to normalized device coordinates on
 * the CPU, and the batch goes out as one indexed draw.
 */
#include "gfx/api/TexturedRectDrawer.h"

#include "gfx/api/AlphaBlending.h"
#include "gfx/api/BatchOrder.h"
#include "gfx/api/QuadVertices.h"
#include "gfx/shader/UiUniformNames.h"

#include <utility>

namespace gfx::api {

namespace {

// Maps 0..window size to -1..1 on each axis, so neither window dimension may be 0. In a window 800
// wide, a rect with x 200 and width 400 runs from -0.5 to 0.5.
QuadCorners cornersInNdc(const glm::vec4& rect, const FrameVariables& frame) {
    const float width = static_cast<float>(frame.windowWidth);
    const float height = static_cast<float>(frame.windowHeight);
    const float x0 = 2.0f * rect.x / width - 1.0f;
    const float x1 = 2.0f * (rect.x + rect.z) / width - 1.0f;
    const float y0 = 2.0f * rect.y / height - 1.0f;
    const float y1 = 2.0f * (rect.y + rect.w) / height - 1.0f;
    // Texture v runs from 0 at the bottom edge to 1 at the top.
    return {{x0, y1, 0.0f, 1.0f}, {x1, y0, 1.0f, 0.0f}, {x0, y0, 0.0f, 0.0f}, {x1, y1, 1.0f, 1.0f}};
}

} // namespace

// Location 0 takes x, y, u, v as one vector and location 1 the colour, which is the order
// appendQuad writes them in.
TexturedRectDrawer::TexturedRectDrawer()
    : stream({{0, 4, 0}, {1, 4, 4 * sizeof(float)}}, quadVertexFloats * sizeof(float), true) {}

void TexturedRectDrawer::draw(std::span<const payload::UiTexturedRect> rects, shader::Shader& overridableProgram,
                              shader::Shader& grayscaleProgram, const RenderParams& params) {
    auto keyOf = [](const payload::UiTexturedRect& rect) { return std::pair(rect.texture, rect.grayscale); };
    forEachBatch(rects, order, keyOf, [&](std::span<const std::uint32_t> batch) {
        // The flag is part of the batch key, so the first rectangle speaks for the whole batch.
        const bool grayscale = rects[batch.front()].grayscale;
        drawBatch(rects, batch, grayscale ? grayscaleProgram : overridableProgram, params);
    });
}

void TexturedRectDrawer::drawBatch(std::span<const payload::UiTexturedRect> rects, std::span<const std::uint32_t> batch,
                                   shader::Shader& program, const RenderParams& params) {
    vertices.clear();
    indices.clear();
    for (std::uint32_t index : batch) {
        appendQuad(vertices, indices, cornersInNdc(rects[index].rect, *params.frameVariables), rects[index].color);
    }
    enableAlphaBlending();
    program.use(&params);
    program.setUniform(shader::textureUniformName, rects[batch.front()].texture);
    glActiveTexture(GL_TEXTURE0);
    stream.bindAndUpload(vertices, indices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    VertexStream::unbind();
}

} // namespace gfx::api
