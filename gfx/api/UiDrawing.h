#pragma once

#include "gfx/GLFont.h"
#include "gfx/RenderParams.h"
#include "gfx/api/CircleDrawer.h"
#include "gfx/api/ColoredTrisDrawer.h"
#include "gfx/api/Functions.h"
#include "gfx/api/LineDrawer.h"
#include "gfx/api/TextDrawer.h"
#include "gfx/api/TexturedRectDrawer.h"
#include "gfx/api/UiCommandQueue.h"
#include "gfx/shader/Shader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gfx::api {

// The renderer's programs that the UI drawing uses; they outlive it.
struct UiPrograms {
    shader::Shader& screenSpaceLine;
    shader::Shader& screenspaceColoredTriangles;
    shader::Shader& overridableTextureQuad;
    shader::Shader& grayscaleTextureQuad;
    shader::Shader& fontRenderer;
    shader::Shader& coloredPoint;
};

// The 2D UI drawing of the renderer: the command queue and the five drawers behind the queued
// members of the drawing table. Needs the GL context current when made.
class UiDrawing {
  public:
    // params points at the renderer's frame state, render objects and table, refreshed by it.
    UiDrawing(const UiPrograms& programs, std::shared_ptr<GLFont> uiFont, RenderParams params);

    // Fills the members that clear, queue and flush UI commands, each capturing this object.
    void fillTable(Functions& table);

    void clearUiCommands();
    void flushUiCommands();
    void drawLine(bool queued, std::uint64_t layer, const glm::vec2& from, const glm::vec2& to, const glm::vec4& color);
    void drawColoredTris(bool queued, std::uint64_t layer, const std::vector<glm::vec2>& vertices,
                         const std::vector<std::uint32_t>& indices, const glm::vec4& color);
    void drawCircle(bool queued, std::uint64_t layer, const glm::vec2& center, float radius, const glm::vec4& color);
    void drawTexturedRect(bool queued, std::uint64_t layer, const glm::vec4& rect, unsigned texture, bool grayscale,
                          const glm::vec4& color);
    void drawText(bool queued, std::uint64_t layer, const std::string& text, int pixelSize, const glm::vec2& position,
                  const glm::vec4& color, const std::shared_ptr<GLFont>& font);

    void drawList(std::span<const payload::UiColoredTris> list);
    void drawList(std::span<const payload::UiLine> list);
    void drawList(std::span<const payload::UiTexturedRect> list);
    void drawList(std::span<const payload::UiCircle> list);
    void drawList(std::span<const payload::UiText> list);

  private:
    // Queued, the payload waits in its layer; immediate, it is drawn at once as a list of one.
    template <typename Payload, typename Fill> void submit(bool queued, std::uint64_t layer, Fill fill) {
        if (queued) {
            fill(queue.append<Payload>(layer));
            return;
        }
        Payload payload;
        fill(payload);
        drawList(std::span<const Payload>(&payload, 1));
    }

    UiPrograms programs;
    std::shared_ptr<GLFont> uiFont;
    RenderParams params;
    UiCommandQueue queue;
    LineDrawer lineDrawer;
    ColoredTrisDrawer coloredTrisDrawer;
    TexturedRectDrawer texturedRectDrawer;
    CircleDrawer circleDrawer;
    TextDrawer textDrawer;
};

} // namespace gfx::api
