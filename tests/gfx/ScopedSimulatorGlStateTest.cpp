/*
 * Checks that drawing by the plug-in leaves the simulator's OpenGL state as it found it. Before
 * each case the fixture puts the context into a non-default state and takes a snapshot; the cases
 * then change state under ScopedSimulatorGlState, or under callback::guard once the keeper is
 * installed, and compare a new snapshot with the first. Other cases look at the state while the
 * guard is alive, to see what the plug-in gets to draw with.
 */
#include "gfx/ScopedSimulatorGlState.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/CallbackGuard.h"
#include "simhost/GlStateAudit.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

using gfx::ScopedSimulatorGlState;
using simhost::GlStateAudit;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The simulator's non-default state before each case, and what is left of it after.
class ScopedSimulatorGlStateTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("simulator-gl-state", [](simhost::HostOptions& options) {
            options.width = kWidth;
            options.height = kHeight;
        });
    }

    void SetUp() override {
        // Made anew for each case and dropped in TearDown, so nothing an audit holds passes to the
        // next.
        audit = std::make_unique<GlStateAudit>(host().graphicsState);
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(2, buffers.data());
        glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
        audit->leavePlausibleState(kWidth, kHeight, false);
        // Read after the state has been set up, as it is the reference for leftChanged().
        simulatorState = GlStateAudit::read();
    }

    void TearDown() override {
        // Deleting an object that is still bound sets its binding in the current context back to
        // 0, so changes left by a case do not keep these names in use.
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteBuffers(2, buffers.data());
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteFramebuffers(1, &framebuffer);
        audit.reset();
        // An empty keeper takes the place of one installed by a case, so guarded calls in later
        // cases start without it.
        callback::installHostStateKeeper({});
    }

    // Everything the plug-in's drawing changes with OpenGL, to other values than the simulator's.
    void changeEverything() {
        glViewport(0, 0, 5, 5);
        glScissor(2, 2, 3, 3);
        glEnable(GL_SCISSOR_TEST);
        glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
        glBlendEquation(GL_FUNC_SUBTRACT);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        glDepthFunc(GL_ALWAYS);
        // SetUp only reserved the names; the first bind creates the object. This target sets the
        // read and the draw binding together.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glUseProgram(0);
        // Must come before the element buffer is bound, because that binding is stored in the
        // vertex array: the other way round it would change the simulator's array.
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[0]);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[1]);
        for (int unit = 0; unit < ScopedSimulatorGlState::kTrackedTextureUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, textures[unit]);
            // A texture keeps the target it is first bound to, so the two targets need separate
            // names. The first half of the array serves GL_TEXTURE_2D and the second half the
            // multisample target: unit 0 takes textures[0] and textures[kTrackedTextureUnits].
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, textures[unit + ScopedSimulatorGlState::kTrackedTextureUnits]);
        }
        // Leaves a unit other than the first active, so putting back the textures alone is not
        // enough.
        glActiveTexture(GL_TEXTURE5);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glEnable(GL_CULL_FACE);
    }

    // The names of the states that differ from the snapshot, empty when all are back. It only
    // reads, so a case can call it repeatedly.
    std::vector<std::string> leftChanged() const {
        return GlStateAudit::differences(simulatorState, GlStateAudit::read());
    }

    std::unique_ptr<GlStateAudit> audit;
    GlStateAudit::Snapshot simulatorState{};
    GLuint framebuffer = 0, renderbuffer = 0, vertexArray = 0;
    std::array<GLuint, 2> buffers{};
    std::array<GLuint, 2 * ScopedSimulatorGlState::kTrackedTextureUnits> textures{};
};

TEST_F(ScopedSimulatorGlStateTest, PutsBackEveryStateThePluginChangesWithOpenGl) {
    {
        // The inner block ends the guard's life, and with it the plug-in's turn, before the
        // comparison.
        ScopedSimulatorGlState guard;
        changeEverything();
    }
    EXPECT_EQ(leftChanged(), std::vector<std::string>{});
    // Without the guard the same changes are seen, so the comparison is not blind to them.
    changeEverything();
    EXPECT_GE(leftChanged().size(), 20u);
}

TEST_F(ScopedSimulatorGlStateTest, GivesThePluginTheStateItsDrawingIsWrittenFor) {
    ScopedSimulatorGlState guard;
    // Each variable starts with a value other than the one expected, so a query that writes
    // nothing fails its check.
    GLint unit = 0, program = -1, alignment = 0, source = 0, destination = 0, depthFunction = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(unit, GL_TEXTURE0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    // The simulator's frame buffer and viewport are what the plug-in draws into.
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The simulator's viewport sits one pixel inside the 320 x 200 window, which gives 318 x 198.
    // Finding it unchanged shows that the guard does not reset it to the full window.
    EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 1, kWidth - 2, kHeight - 2}));
}

// The simulator leaves pixel buffers of its own bound: the plug-in's uploads and read-backs still
// take and give its own memory.
TEST_F(ScopedSimulatorGlStateTest, UploadsAndReadBacksUseThePluginsMemoryWithPixelBuffersBound) {
    ScopedSimulatorGlState guard;
    const std::array<std::uint8_t, 4> texel = {12, 34, 56, 78};
    std::array<std::uint8_t, 4> readBack{};
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // With a buffer bound to GL_PIXEL_UNPACK_BUFFER, OpenGL would take this pointer as an offset
    // into that buffer. The read-back below has the same rule with GL_PIXEL_PACK_BUFFER, so both
    // must be unbound by the guard.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
    EXPECT_EQ(readBack, texel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The guard every trampoline goes through keeps the state once, around the outermost call: a
// nested guarded call (a frame hook inside a draw callback) neither reads nor puts back.
TEST_F(ScopedSimulatorGlStateTest, EveryGuardedCallKeepsItOnceAroundTheOutermost) {
    // Called before the first guarded call, as callback::guard knows nothing of the OpenGL state
    // until then.
    ScopedSimulatorGlState::keepAcrossCallbacks();
    std::array<GLint, 4> viewportAfterInner{};
    callback::guard(logger::Level::error, "test", "outer: {}", [&] {
        // A viewport unlike the simulator's. If the inner call put the state back at its end, the
        // query after it would give 1, 1, 318, 198 instead of these values.
        glViewport(0, 0, 9, 9);
        callback::guard(logger::Level::error, "test", "inner: {}", [] { glDepthFunc(GL_NEVER); });
        glGetIntegerv(GL_VIEWPORT, viewportAfterInner.data());
        changeEverything();
    });
    EXPECT_EQ(viewportAfterInner, (std::array<GLint, 4>{0, 0, 9, 9}));
    EXPECT_EQ(leftChanged(), std::vector<std::string>{});
    // A body that throws still gives the state back.
    callback::guard(logger::Level::error, "test", "thrown: {}", [&] {
        changeEverything();
        // The exception ends inside the guard, so the comparison after it still runs.
        throw std::runtime_error("drawing failed");
    });
    EXPECT_EQ(leftChanged(), std::vector<std::string>{});
}

} // namespace
