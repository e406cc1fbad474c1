#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Lines in window pixels with a colour per vertex.
class ScreenSpaceLine : public Shader {
  public:
    ScreenSpaceLine();
};

} // namespace gfx::shader
