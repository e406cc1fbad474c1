/*
 * Declares a Shader whose constructor supplies all of its setup.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

class Saturation : public Shader {
public:
    Saturation();
};

} // namespace gfx::shader
