#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// The horizontal half of the Gaussian smoothing of the blurred areas. Built without smoothing, it
// is the program for an amount below 0.01: a copy of the combined image, sampling nothing around.
class PostSmoothing1 : public Shader {
public:
    explicit PostSmoothing1(bool smoothing = true);
};

} // namespace gfx::shader::cinematic_dof
