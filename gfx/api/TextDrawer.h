#pragma once

#include "gfx/GLFont.h"
#include "gfx/RenderParams.h"
#include "gfx/api/Payloads.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gfx::api {

// One line of text per command, pen on the baseline, with kerning; one draw call per glyph
// atlas (font and pixel size).
class TextDrawer {
  public:
    TextDrawer();
    // Commands without a font draw with uiFont.
    void draw(std::span<const payload::UiText> texts, const std::shared_ptr<GLFont>& uiFont, shader::Shader& program,
              const RenderParams& params);

  private:
    void drawBatch(std::span<const payload::UiText> texts, std::span<const std::uint32_t> batch, FontAtlas& atlas,
                   shader::Shader& program, const RenderParams& params);
    void resolveGlyphs(std::span<const payload::UiText> texts, std::span<const std::uint32_t> batch, FontAtlas& atlas);
    void layOut(const payload::UiText& text, FontAtlas& atlas);

    VertexStream stream;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> codePoints;
};

} // namespace gfx::api
