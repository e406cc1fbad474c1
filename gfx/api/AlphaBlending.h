#pragma once

#include <GL/glew.h>

namespace gfx::api {

// The UI draws over what is there; blending stays on for the drawers that follow.
inline void enableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace gfx::api
