/*
 * Declares a Shader that takes its whole setup from its constructor.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class Vignette : public Shader {
public:
    Vignette();
};

} // namespace gfx::shader::sweetfx
