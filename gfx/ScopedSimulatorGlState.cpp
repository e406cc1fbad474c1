/*
 * Brackets plug-in work on a GL context shared with its host: the constructor saves bindings,
 * functions, masks and enables, then sets the baseline the drawing code assumes, and the
 * destructor writes the saved values back. One table of enables drives the saving, the baseline
 * and the restoring. The single static instance is created when a guarded callback is entered and
 * destroyed when it is left, so the GL context must be current at both moments.
 */
#include "gfx/ScopedSimulatorGlState.h"

#include "foundation/CallbackGuard.h"

#include <optional>

namespace gfx {

namespace {

// Turns a value as glIsEnabled reports it back into a glEnable or glDisable call, so the same
// helper serves both the baseline and the restore.
void setCapability(GLenum name, GLboolean on) {
    if (on == GL_TRUE) {
        glEnable(name);
    } else {
        glDisable(name);
    }
}

// Static storage: keeping the state allocates nothing, and only the outermost call keeps it.
std::optional<ScopedSimulatorGlState> keptForCallback;

} // namespace

// The enables the plug-in's drawing sets with OpenGL, and the value its drawing is written for.
const std::array<ScopedSimulatorGlState::Capability, 5> ScopedSimulatorGlState::kCapabilities{{
    {GL_MULTISAMPLE, GL_TRUE},
    {GL_SCISSOR_TEST, GL_FALSE},
    {GL_PROGRAM_POINT_SIZE, GL_FALSE},
    {GL_FRAMEBUFFER_SRGB, GL_FALSE},
    {GL_CULL_FACE, GL_FALSE},
}};

// The read must come first, since the baseline overwrites the very values the destructor needs.
ScopedSimulatorGlState::ScopedSimulatorGlState() {
    read();
    giveThePluginItsState();
}

void ScopedSimulatorGlState::read() {
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox.data());
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendFunction[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendFunction[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFunction[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFunction[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquation[1]);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask.data());
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // This binding is part of the vertex array object, so it has to be read while the simulator's
    // array is still bound; after glBindVertexArray(0) the query would answer for array 0.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementArrayBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &pixelUnpackBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pixelPackBuffer);
    // Saved before the loop, which switches the active unit and leaves unit 7 selected.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // Units 0 to 7 are covered; a texture bound on unit 8 or above during a call stays bound
    // afterwards.
    for (int unit = 0; unit < kTrackedTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d[unit]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &texture2dMultisample[unit]);
    }
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Entry i here belongs to entry i of kCapabilities; the destructor pairs them by the same
    // index.
    for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
        capabilities[i] = glIsEnabled(kCapabilities[i].name);
    }
}

// GL's defaults where the plug-in's drawing relies on them; the frame buffers and the viewport
// stay the simulator's, since the plug-in draws into them.
void ScopedSimulatorGlState::giveThePluginItsState() const {
    glUseProgram(0);
    glBindVertexArray(0);
    // With a pixel buffer bound, uploads and read-backs would use its bytes instead of the plug-in's memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
    // With alignment 4 each row starts on a multiple of four bytes: three RGB pixels take 9 bytes
    // and the next row begins at 12. Tightly packed rows of such a length need their own
    // alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const Capability& capability : kCapabilities) {
        setCapability(capability.name, capability.forPlugin);
    }
}

ScopedSimulatorGlState::~ScopedSimulatorGlState() {
    for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
        setCapability(kCapabilities[i].name, capabilities[i]);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    for (int unit = 0; unit < kTrackedTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2d[unit]));
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(texture2dMultisample[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeTexture));
    // The element buffer belongs to the vertex array: bound once that is back.
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementArrayBuffer));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(pixelUnpackBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pixelPackBuffer));
    glUseProgram(static_cast<GLuint>(program));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    // The read and draw targets can differ, so each is bound by itself; GL_FRAMEBUFFER would set
    // both to one object.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glDepthFunc(static_cast<GLenum>(depthFunction));
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glBlendEquationSeparate(static_cast<GLenum>(blendEquation[0]), static_cast<GLenum>(blendEquation[1]));
    // Colour and alpha factors go back separately because the simulator may use different ones;
    // glBlendFunc would force one pair on both.
    glBlendFuncSeparate(static_cast<GLenum>(blendFunction[0]), static_cast<GLenum>(blendFunction[1]),
                        static_cast<GLenum>(blendFunction[2]), static_cast<GLenum>(blendFunction[3]));
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void ScopedSimulatorGlState::keepAcrossCallbacks() {
    // emplace runs the constructor and reset the destructor, so the first function saves and the
    // second restores; the lambdas need no capture because the instance has static storage.
    callback::installHostStateKeeper({[] { keptForCallback.emplace(); }, [] { keptForCallback.reset(); }});
}

} // namespace gfx
