#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// Lays the far-plane blur over the sharp frame and the near-plane blur over both.
class Combiner : public Shader {
public:
    Combiner();
};

} // namespace gfx::shader::cinematic_dof
