#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// Keeps this frame's focus distance for the next frame's smoothing.
class CopyFocus : public Shader {
public:
    CopyFocus();
};

} // namespace gfx::shader
