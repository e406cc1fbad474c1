#pragma once

#include "gfx/FBO.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <memory>

// The frame as the simulator describes it, refreshed at every dispatch of a drawing phase.
// Near clip, far clip and the normalised near clip come from the 3D phase only.
struct FrameVariables {
    glm::mat4 worldMatrix{0.0f};
    glm::mat4 projectionMatrix{0.0f};
    glm::mat4 mvpMatrix{0.0f};
    float nearClip = 0.1f;
    float farClip = 100000.0f;
    int windowWidth = 1280;
    int windowHeight = 800;
    int simFramebuffer = 0;
    int reverseFloatZ = 0;
    float ndcNearClip = -1.0f;
    int reverseY = 0;
    int modernDriver = 0;
    int hdrOn = 0;
    float runningTime = 0.0f;
};

namespace gfx {

namespace api {
struct Functions;
}

// GL objects of a dispatch: the full-screen quad, the bindings found at its start and the
// renderer's copies of the frame.
struct RenderObjects {
    GLuint fullScreenQuadVao = 0;
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
    // The depth copy's flags, as they were when it was taken.
    bool reverseY = false;
    bool reverseFloatZ = false;
    std::shared_ptr<FBO> colorCopy;
    std::shared_ptr<FBO> depthCopy;
};

struct RenderParams {
    FrameVariables* frameVariables = nullptr;
    RenderObjects* renderObjects = nullptr;
    api::Functions* api = nullptr;
};

} // namespace gfx
