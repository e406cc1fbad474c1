#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// A rectangle of one colour ("uColor"), in normalised device coordinates.
class ColoredQuad : public Shader {
  public:
    ColoredQuad();
};

} // namespace gfx::shader
