#pragma once

#include "XPLM.h"

#include <GL/glew.h>

namespace gfx::api {

// The UI draws over what is there; blending stays on for the drawers that follow. It is turned on
// through the simulator, which skips changes to a state it believes set: one made behind its back
// would make it skip the next change the plug-in asks of it.
inline void enableAlphaBlending() {
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace gfx::api
