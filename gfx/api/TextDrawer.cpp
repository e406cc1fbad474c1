/*
 * Draws text as textured quads cut from a glyph atlas. Commands are grouped by pixel size and
 * font, and each group is handled in two passes: the first asks the atlas for every code point,
 * the second lays the texts out into shared vertex and index arrays. The arrays then go out in one
 * draw call. Both passes decode into the same code point buffer, so its contents last only until
 * the next text.
 */
#include "gfx/api/TextDrawer.h"

#include "gfx/api/AlphaBlending.h"
#include "gfx/api/BatchOrder.h"
#include "gfx/api/CodePoints.h"
#include "gfx/api/QuadVertices.h"
#include "gfx/shader/UiUniformNames.h"

#include <cstdint>
#include <utility>

namespace gfx::api {

TextDrawer::TextDrawer() : stream({{0, 4, 0}, {1, 4, 4 * sizeof(float)}}, quadVertexFloats * sizeof(float), true) {}

void TextDrawer::draw(std::span<const payload::UiText> texts, const std::shared_ptr<GLFont>& uiFont,
                      shader::Shader& program, const RenderParams& params) {
    auto fontOf = [&](const payload::UiText& text) { return text.font ? text.font.get() : uiFont.get(); };
    // The font's address stands for the font, so a command that names uiFont itself shares a batch
    // with one that leaves its font empty.
    auto keyOf = [&](const payload::UiText& text) {
        return std::pair(text.pixelSize, reinterpret_cast<std::uintptr_t>(fontOf(text)));
    };
    forEachBatch(texts, order, keyOf, [&](std::span<const std::uint32_t> batch) {
        const payload::UiText& first = texts[batch.front()];
        std::shared_ptr<FontAtlas> atlas = fontOf(first)->getAtlas(first.pixelSize);
        if (atlas) {
            drawBatch(texts, batch, *atlas, program, params);
        }
    });
}

void TextDrawer::drawBatch(std::span<const payload::UiText> texts, std::span<const std::uint32_t> batch,
                           FontAtlas& atlas, shader::Shader& program, const RenderParams& params) {
    // Every append rebuilds the atlas, so all glyphs are in before any coordinate is read.
    resolveGlyphs(texts, batch, atlas);
    atlas.selectPixelSize();
    vertices.clear();
    indices.clear();
    for (std::uint32_t index : batch) {
        layOut(texts[index], atlas);
    }
    // Texts made only of spaces or of missing glyphs leave no quads, so there is nothing to
    // upload.
    if (indices.empty()) {
        return;
    }
    enableAlphaBlending();
    program.use(&params);
    program.setUniform(shader::textureUniformName, static_cast<std::uint32_t>(atlas.getTexture()));
    stream.bindAndUpload(vertices, indices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    VertexStream::unbind();
}

void TextDrawer::resolveGlyphs(std::span<const payload::UiText> texts, std::span<const std::uint32_t> batch,
                               FontAtlas& atlas) {
    for (std::uint32_t index : batch) {
        decodeUtf8(texts[index].text, codePoints);
        for (std::uint32_t codePoint : codePoints) {
            // Called for its effect on the atlas; the result is fetched again in layOut, once the
            // atlas has stopped changing.
            atlas.getCharacter(codePoint);
        }
    }
}

void TextDrawer::layOut(const payload::UiText& text, FontAtlas& atlas) {
    const float atlasWidth = static_cast<float>(atlas.getWidth());
    const float atlasHeight = static_cast<float>(atlas.getHeight());
    glm::vec2 pen = text.position;
    decodeUtf8(text.text, codePoints);
    for (std::size_t at = 0; at < codePoints.size(); ++at) {
        const Character* glyph = atlas.getCharacter(codePoints[at]);
        // A missing glyph draws nothing and does not move the pen.
        if (glyph == nullptr) {
            continue;
        }
        // The last code point has no successor, so 0 is passed to the kerning in its place.
        const std::uint32_t next = at + 1 < codePoints.size() ? codePoints[at + 1] : 0;
        const glm::vec2 nextPen{pen.x + glyph->advanceX + atlas.kerning(codePoints[at], next), pen.y + glyph->advanceY};
        // A glyph without pixels, such as a space, adds no quad but still advances the pen.
        if (glyph->width != 0 && glyph->height != 0) {
            const float x0 = pen.x + glyph->bearingLeft;
            // With the pen at y 100, a glyph 10 high with bearingTop 7 spans 97 to 107, so 3
            // pixels hang below the baseline.
            const float y0 = pen.y - (glyph->height - glyph->bearingTop);
            const float x1 = x0 + glyph->width;
            const float y1 = y0 + glyph->height;
            const float uRight = glyph->u + glyph->width / atlasWidth;
            // The atlas holds each glyph's rows from its top down.
            const float vBottom = glyph->height / atlasHeight;
            appendQuad(vertices, indices,
                       {{x0, y1, glyph->u, 0.0f},
                        {x1, y0, uRight, vBottom},
                        {x0, y0, glyph->u, vBottom},
                        {x1, y1, uRight, 0.0f}},
                       text.color);
        }
        pen = nextPen;
    }
}

} // namespace gfx::api
