#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// A colour whose coverage is a texture's red channel.
class GrayscaleTextureQuad : public Shader {
  public:
    GrayscaleTextureQuad();
};

} // namespace gfx::shader
