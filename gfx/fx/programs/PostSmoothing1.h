#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// The horizontal half of the Gaussian smoothing of the blurred areas.
class PostSmoothing1 : public Shader {
public:
    PostSmoothing1();
};

} // namespace gfx::shader::cinematic_dof
