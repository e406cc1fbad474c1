/*
 * Declares the contrast-curve program that takes its choices from uniforms.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class Curves : public Shader {
public:
    Curves();
};

} // namespace gfx::shader::sweetfx
