/*
 * Routes each 2D drawing call either into the layered command queue or straight to a drawer. The
 * table's entries forward to the methods of the same name, and each drawing method hands submit a
 * function that fills a payload, which is a queue slot or a temporary. Both routes end in
 * drawList, whose overload for the payload type pairs a drawer with its program. Flushing passes
 * the queued lists to these same overloads.
 */
#include "gfx/api/UiDrawing.h"

#include <utility>

namespace gfx::api {

// params is kept as a copy, so later frame changes reach the drawers only through the objects it
// points at.
UiDrawing::UiDrawing(const UiPrograms& programs, std::shared_ptr<GLFont> uiFont, RenderParams params)
    : programs(programs), uiFont(std::move(uiFont)), params(params) {}

// The lambdas hold a bare this, so the object must stay at its address for as long as the table is
// used. The 3D members and drawRect are left as they were.
void UiDrawing::fillTable(Functions& table) {
    table.clearUiCommands = [this] { clearUiCommands(); };
    table.drawLine = [this](bool queued, std::uint64_t layer, const glm::vec2& from, const glm::vec2& to,
                            const glm::vec4& color) { drawLine(queued, layer, from, to, color); };
    table.drawColoredTris = [this](bool queued, std::uint64_t layer, const std::vector<glm::vec2>& vertices,
                                   const std::vector<std::uint32_t>& indices, const glm::vec4& color) {
        drawColoredTris(queued, layer, vertices, indices, color);
    };
    table.drawCircle = [this](bool queued, std::uint64_t layer, const glm::vec2& center, float radius,
                              const glm::vec4& color) { drawCircle(queued, layer, center, radius, color); };
    table.drawTexturedRect = [this](bool queued, std::uint64_t layer, const glm::vec4& rect, unsigned texture,
                                    bool grayscale, const glm::vec4& color) {
        drawTexturedRect(queued, layer, rect, texture, grayscale, color);
    };
    table.drawText = [this](bool queued, std::uint64_t layer, const std::string& text, int pixelSize,
                            const glm::vec2& position, const glm::vec4& color, const std::shared_ptr<GLFont>& font) {
        drawText(queued, layer, text, pixelSize, position, color, font);
    };
    table.flushUiCommands = [this] { flushUiCommands(); };
}

// Drops queued commands without drawing them. It also retires layers, which a flush does not: a
// layer filled once survives the next clear and is erased by the one after if nothing was appended
// in between.
void UiDrawing::clearUiCommands() {
    queue.clear();
}

void UiDrawing::flushUiCommands() {
    // The generic parameter keeps the payload type of each span, so the drawList overload is
    // chosen at compile time and a new payload kind needs an overload of its own.
    queue.flush([this](auto list) { drawList(list); });
}

void UiDrawing::drawLine(bool queued, std::uint64_t layer, const glm::vec2& from, const glm::vec2& to,
                         const glm::vec4& color) {
    submit<payload::UiLine>(queued, layer, [&](payload::UiLine& line) {
        // A queue slot can still hold an earlier command's values, so each fill function must set
        // every field of its payload.
        line.from = from;
        line.to = to;
        line.color = color;
    });
}

void UiDrawing::drawColoredTris(bool queued, std::uint64_t layer, const std::vector<glm::vec2>& vertices,
                                const std::vector<std::uint32_t>& indices, const glm::vec4& color) {
    submit<payload::UiColoredTris>(queued, layer, [&](payload::UiColoredTris& tris) {
        // The arrays are copied, so the caller may change or free its own before the flush.
        tris.vertices = vertices;
        tris.indices = indices;
        tris.color = color;
    });
}

void UiDrawing::drawCircle(bool queued, std::uint64_t layer, const glm::vec2& center, float radius,
                           const glm::vec4& color) {
    submit<payload::UiCircle>(queued, layer, [&](payload::UiCircle& circle) {
        circle.center = center;
        circle.radius = radius;
        circle.color = color;
    });
}

void UiDrawing::drawTexturedRect(bool queued, std::uint64_t layer, const glm::vec4& rect, unsigned texture,
                                 bool grayscale, const glm::vec4& color) {
    submit<payload::UiTexturedRect>(queued, layer, [&](payload::UiTexturedRect& textured) {
        textured.rect = rect;
        // Just the texture's number is stored, so a queued rectangle needs the texture to exist
        // until the flush.
        textured.texture = texture;
        textured.grayscale = grayscale;
        textured.color = color;
    });
}

void UiDrawing::drawText(bool queued, std::uint64_t layer, const std::string& text, int pixelSize,
                         const glm::vec2& position, const glm::vec4& color, const std::shared_ptr<GLFont>& font) {
    submit<payload::UiText>(queued, layer, [&](payload::UiText& command) {
        command.text = text;
        command.pixelSize = pixelSize;
        command.position = position;
        command.color = color;
        // Sharing ownership keeps the font alive while the command waits. A used slot holds on to
        // it even after the flush, until the slot is refilled or its layer erased.
        command.font = font;
    });
}

void UiDrawing::drawList(std::span<const payload::UiColoredTris> list) {
    coloredTrisDrawer.draw(list, programs.screenspaceColoredTriangles, params);
}

void UiDrawing::drawList(std::span<const payload::UiLine> list) {
    lineDrawer.draw(list, programs.screenSpaceLine, params);
}

void UiDrawing::drawList(std::span<const payload::UiTexturedRect> list) {
    // Both programs are passed because one list can mix grayscale and coloured rectangles.
    texturedRectDrawer.draw(list, programs.overridableTextureQuad, programs.grayscaleTextureQuad, params);
}

void UiDrawing::drawList(std::span<const payload::UiCircle> list) {
    circleDrawer.draw(list, programs.coloredPoint, params);
}

void UiDrawing::drawList(std::span<const payload::UiText> list) {
    textDrawer.draw(list, uiFont, programs.fontRenderer, params);
}

} // namespace gfx::api
