#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader {

// The UI programs without a class of their own.

// World-space lines: "uMvp" and "uColor" are set by location by whoever draws.
Shader makeLineShader();
// Indexed triangles in window pixels with a colour per vertex.
Shader makeScreenspaceColoredTriangles();
// Discs drawn as points sized to their radius, with a smoothed edge.
Shader makeColoredPoint();

} // namespace gfx::shader
