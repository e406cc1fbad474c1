#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// The vertical half of the smoothing, dithered, kept off the pixels in focus: the effect's output.
// Built without smoothing, it is the program for an amount below 0.01, which dithers and blends
// the first half's image as it is.
class PostSmoothing2AndFocusing : public Shader {
public:
    explicit PostSmoothing2AndFocusing(bool smoothing = true);
};

} // namespace gfx::shader::cinematic_dof
