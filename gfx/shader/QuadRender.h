#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Draws one texture ("uTexture") over the full-screen quad.
class QuadRender : public Shader {
public:
    QuadRender();
};

} // namespace gfx::shader
