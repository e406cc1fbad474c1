/*
 * Declares the sharpening program, which is constructed without arguments.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class LumaSharpen : public Shader {
public:
    LumaSharpen();
};

} // namespace gfx::shader::sweetfx
