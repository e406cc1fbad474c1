#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Every pixel's signed circle of confusion: negative nearer than the focus distance, positive
// beyond it, its magnitude the blur disc's size as a fraction of the screen.
class CalculateCoC : public Shader {
public:
    CalculateCoC();
};

} // namespace gfx::shader
