#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// A 3 x 3 tent filter of the far-plane blur; drawn at half size.
class TentFilter : public Shader {
public:
    TentFilter();
};

} // namespace gfx::shader::cinematic_dof
