#pragma once

#include "gfx/RenderParams.h"
#include "gfx/api/Payloads.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace gfx::api {

// Textured rectangles, one draw call per texture and grayscale flag, drawn in that key's order.
class TexturedRectDrawer {
  public:
    TexturedRectDrawer();
    void draw(std::span<const payload::UiTexturedRect> rects, shader::Shader& overridableProgram,
              shader::Shader& grayscaleProgram, const RenderParams& params);

  private:
    void drawBatch(std::span<const payload::UiTexturedRect> rects, std::span<const std::uint32_t> batch,
                   shader::Shader& program, const RenderParams& params);

    VertexStream stream;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> order;
};

} // namespace gfx::api
