#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// "dof": the simple depth of field's blur, colour pop and depth view in one full-screen pass.
class DepthOfField : public Shader {
public:
    DepthOfField();
};

} // namespace gfx::shader
