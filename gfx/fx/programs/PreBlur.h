#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// A small disc blur that keeps near-plane and far-plane pixels apart, with the luma in alpha;
// drawn at half size.
class PreBlur : public Shader {
public:
    PreBlur();
};

} // namespace gfx::shader::cinematic_dof
