#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The smallest circle of confusion two pixels to either side, horizontally.
class CoCTile1 : public Shader {
public:
    CoCTile1();
};

} // namespace gfx::shader
