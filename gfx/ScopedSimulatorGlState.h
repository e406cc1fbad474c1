#pragma once

#include <GL/glew.h>

#include <array>

namespace gfx {

// The simulator shares its GL context with every plug-in and expects each call into the plug-in
// to leave its state as it found it. This reads, once at the start of a call, the state the
// plug-in changes with OpenGL, gives the plug-in the state its drawing is written for, and puts
// the simulator's back when it goes. What XPLMSetGraphicsState owns (fog, texture units' enables,
// lighting, alpha test, blending, depth test and writes) is not touched here: the plug-in changes
// it only through XPLMSetGraphicsState, so the simulator's record of it stays true.
class ScopedSimulatorGlState {
public:
    static constexpr int kTrackedTextureUnits = 8;

    ScopedSimulatorGlState();
    ~ScopedSimulatorGlState();
    ScopedSimulatorGlState(const ScopedSimulatorGlState&) = delete;
    ScopedSimulatorGlState& operator=(const ScopedSimulatorGlState&) = delete;

    // Makes every guarded call into the plug-in (callback::guard) keep the simulator's state.
    static void keepAcrossCallbacks();

private:
    struct Capability {
        GLenum name;
        GLboolean forPlugin;
    };
    static const std::array<Capability, 5> kCapabilities;

    void read();
    void giveThePluginItsState() const;

    std::array<GLint, 4> viewport{};
    std::array<GLint, 4> scissorBox{};
    std::array<GLint, 4> blendFunction{}; // source and destination, colour then alpha
    std::array<GLint, 2> blendEquation{}; // colour, alpha
    std::array<GLboolean, 4> colorMask{};
    GLint depthFunction = GL_LESS;
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
    GLint renderbuffer = 0;
    GLint program = 0;
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint elementArrayBuffer = 0;
    GLint pixelUnpackBuffer = 0;
    GLint pixelPackBuffer = 0;
    GLint activeTexture = GL_TEXTURE0;
    std::array<GLint, kTrackedTextureUnits> texture2d{};
    std::array<GLint, kTrackedTextureUnits> texture2dMultisample{};
    GLint unpackAlignment = 4;
    GLint unpackRowLength = 0;
    GLint packAlignment = 4;
    std::array<GLboolean, kCapabilities.size()> capabilities{};
};

} // namespace gfx
