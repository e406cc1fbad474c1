#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The vertical Gaussian of the near-plane circle of confusion, with the unblurred tile value.
class CoCBlur2 : public Shader {
public:
    CoCBlur2();
};

} // namespace gfx::shader
