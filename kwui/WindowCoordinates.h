#pragma once

#include "XPLM.h"

#include <glm/vec2.hpp>

namespace kwui {

// m is a column-major 4x4 matrix, as the simulator's datarefs deliver them.
void multMatrixVec4f(float* out, const float* m, const float* v);

// A window position through the modelview and projection matrices into the viewport's pixels,
// truncated toward zero. A zero w (no matrices yet) gives the viewport's origin.
glm::ivec2 projectToViewport(const float* modelview, const float* projection, const int* viewport, int x, int y);

} // namespace kwui

namespace korvid {

// A position in the simulator's window coordinates (boxels) as frame-buffer pixels, through the
// simulator's current window matrices, so that its UI scaling is taken into account. The overlay's
// input and every focus pick go through it. The window's own geometry plays no part.
glm::ivec2 getScalingAdjustedWindowCoord(XPLMWindowID window, int x, int y);

} // namespace korvid
