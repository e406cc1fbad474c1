/*
 * Declares the lift, gamma and gain program, constructed without arguments.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class LiftGammaGain : public Shader {
public:
    LiftGammaGain();
};

} // namespace gfx::shader::sweetfx
