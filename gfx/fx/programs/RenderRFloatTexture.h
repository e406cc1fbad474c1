#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Shows a float buffer's red channel: negative values red, positive values blue.
class RenderRFloatTexture : public Shader {
public:
    RenderRFloatTexture();
};

} // namespace gfx::shader
