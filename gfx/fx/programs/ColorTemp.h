/*
 * Declares the colour temperature program, which is constructed without arguments.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

class ColorTemp : public Shader {
public:
    ColorTemp();
};

} // namespace gfx::shader
