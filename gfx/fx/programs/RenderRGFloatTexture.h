#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Shows a two-channel float buffer's red or green channel: negative values red, positive values
// blue.
class RenderRGFloatTexture : public Shader {
public:
    RenderRGFloatTexture();
};

} // namespace gfx::shader
