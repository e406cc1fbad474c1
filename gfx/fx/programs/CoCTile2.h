#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The smallest circle of confusion two pixels to either side, vertically.
class CoCTile2 : public Shader {
public:
    CoCTile2();
};

} // namespace gfx::shader
