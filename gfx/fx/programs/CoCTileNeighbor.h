#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The smallest circle of confusion over the neighbouring tiles of three pixels.
class CoCTileNeighbor : public Shader {
public:
    CoCTileNeighbor();
};

} // namespace gfx::shader
