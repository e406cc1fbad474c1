/*
 * Declares a Shader that adds only a default constructor.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class Sepia : public Shader {
public:
    Sepia();
};

} // namespace gfx::shader::sweetfx
