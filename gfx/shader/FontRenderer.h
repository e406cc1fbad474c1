#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Glyph quads in window pixels, coloured by the atlas's coverage.
class FontRenderer : public Shader {
  public:
    FontRenderer();
};

} // namespace gfx::shader
