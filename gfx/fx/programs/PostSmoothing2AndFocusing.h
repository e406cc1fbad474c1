#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// The vertical half of the smoothing, dithered, kept off the pixels in focus: the effect's output.
class PostSmoothing2AndFocusing : public Shader {
public:
    PostSmoothing2AndFocusing();
};

} // namespace gfx::shader::cinematic_dof
