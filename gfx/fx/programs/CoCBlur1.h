#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The horizontal Gaussian of the near-plane circle of confusion.
class CoCBlur1 : public Shader {
public:
    CoCBlur1();
};

} // namespace gfx::shader
