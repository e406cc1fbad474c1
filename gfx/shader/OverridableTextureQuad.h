#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// A texture, or its alpha as the mask of a colour that replaces it.
class OverridableTextureQuad : public Shader {
  public:
    OverridableTextureQuad();
};

} // namespace gfx::shader
