#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Moves the focus distance toward the depth under the focus sample point, by a fraction of the
// remaining distance each frame; drawn into a 1 x 1 buffer.
class CalculateFocus : public Shader {
public:
    CalculateFocus();
};

} // namespace gfx::shader
