/*
 * Runs the renderer inside a simulated host and checks what its frame hooks receive and what it
 * leaves behind. One host and one renderer serve the whole suite, so subscriptions, frame copies
 * and log text carry over between cases. A case subscribes hooks to a drawing phase, runs a frame
 * or calls the draw callback directly, and examines what the hooks recorded. A hook stays
 * subscribed only while the test holds it, so releasing it ends the subscription, and the phase's
 * next dispatch clears it away.
 */
#include "gfx/Renderer.h"
#include "XPLM.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/CallbackGuard.h"
#include "gfx/GLFont.h"
#include "gfx/ScopedSimulatorGlState.h"
#include "gfx/font/TestFonts.h"
#include "gfx/shader/QuadRender.h"
#include "simhost/Scene.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef RENDERER_REVERSE_Z
// Forward depth is the default; a build that defines this as 1 runs the same cases with the
// reversed convention.
#define RENDERER_REVERSE_Z 0
#endif

namespace {

using gfx::FrameHook;
using gfx::Renderer;
using gfx::RenderParams;
using korvid::test::countOf;
using korvid::test::logText;

constexpr bool reverseZ = RENDERER_REVERSE_Z != 0;
constexpr int width = 320;
constexpr int height = 200;

// The caller must keep the returned pointer for as long as the hook should run. Bodies capture
// locals by reference, so declare those locals before the hook, which is then destroyed first.
FrameHook makeHook(std::function<void(const RenderParams&)> body) {
    return std::make_shared<gfx::FrameHookFunction>(std::move(body));
}

class RendererTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        logText();
        startHost(reverseZ ? "renderer-reverse-z" : "renderer", [](simhost::HostOptions& options) {
            options.width = width;
            options.height = height;
            options.reverseZ = reverseZ;
        });
        // Created and later deleted through asPlugin, so that the renderer's calls to the host are
        // made as the plug-in's.
        renderer = asPlugin([] { return new Renderer(nullptr, std::make_shared<GLFont>(korvid::test::robotoPath)); });
    }
    static void TearDownTestSuite() {
        asPlugin([] { delete renderer; });
        renderer = nullptr;
    }

    // Takes the register method as a member pointer, so one helper serves every phase. Inside a
    // hook, call the renderer directly instead, as the code already runs within a dispatch.
    void subscribe(void (Renderer::*registerHook)(const FrameHook&), const FrameHook& hook) {
        asPlugin([&] { (renderer->*registerHook)(hook); });
    }

    static GLuint simFramebuffer() { return host().simFramebuffer(); }

    // Shared by all cases and owned by the suite: made in SetUpTestSuite, deleted in
    // TearDownTestSuite.
    static inline Renderer* renderer = nullptr;
};

// Without it the first text command that names no font of its own would crash the simulator.
TEST_F(RendererTest, ARendererWithoutAUiFontIsRefusedAtConstruction) {
    // The exception is caught within the lambda, so it does not have to travel through asPlugin.
    // Either outcome becomes a string, and a constructor that accepts the null font shows up as
    // "constructed".
    const std::string refusal = asPlugin([] {
        try {
            Renderer refused(nullptr, nullptr);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("constructed");
    });
    EXPECT_EQ(refusal, "Renderer needs a UI font");
}

TEST_F(RendererTest, DepthCopyHoldsTheScenesDepthAndTheFrameItsClipPlanes) {
    std::vector<float> copied;
    FrameVariables frame;
    // Both flags start at the opposite of what is expected, so a hook that does not run cannot
    // pass.
    bool flipped = true;
    bool reversed = !reverseZ;
    auto hook = makeHook([&](const RenderParams& params) {
        const auto& copy = params.renderObjects->depthCopy;
        // Depth lies in 0..1, so -1 marks any texel the read below did not fill.
        copied.assign(static_cast<std::size_t>(copy->getWidth() * copy->getHeight()), -1.0f);
        glGetTextureImage(copy->getDepthTextureId(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                          static_cast<GLsizei>(copied.size() * sizeof(float)), copied.data());
        // Copied by value, so the checks after runFrame do not rely on an object of the dispatch.
        frame = *params.frameVariables;
        flipped = params.renderObjects->reverseY;
        reversed = params.renderObjects->reverseFloatZ;
    });
    subscribe(&Renderer::registerPhasePostModern3DCallback, hook);
    host().runFrame();

    // Exact equality is right here: the copy has the depth format of its source, so no value is
    // converted.
    EXPECT_EQ(copied, host().readDepth());
    EXPECT_FALSE(flipped);
    EXPECT_EQ(reversed, reverseZ);
    EXPECT_EQ(frame.windowWidth, width);
    EXPECT_EQ(frame.windowHeight, height);
    EXPECT_EQ(frame.simFramebuffer, static_cast<int>(simFramebuffer()));
    EXPECT_EQ(frame.reverseFloatZ, reverseZ ? 1 : 0);
    EXPECT_NEAR(frame.nearClip, simhost::Scene::nearClip, 1e-4f);
    if (reverseZ) {
        EXPECT_EQ(frame.farClip, std::numeric_limits<float>::infinity());
        // With reversed depth and an infinite far plane, depth is near / distance: 1 at the near
        // plane and falling towards 0. The near distance then stands in the matrix itself.
        EXPECT_EQ(frame.nearClip, frame.projectionMatrix[3][2]);
        EXPECT_EQ(frame.ndcNearClip, 1.0f);
    } else {
        // The float projection loses digits of the far plane.
        EXPECT_EQ(frame.farClip, frame.projectionMatrix[3][2] / (frame.projectionMatrix[2][2] + 1.0f));
        // For near 1 and far 3 the matrix holds -2 and -3, and -3 / (-2 + 1) gives back 3. With a
        // distant far plane the first entry is close to -1, so adding 1 cancels most digits; hence
        // the tolerance of 0.5 %.
        EXPECT_NEAR(frame.farClip, simhost::Scene::farClip, simhost::Scene::farClip * 5e-3f);
        EXPECT_EQ(frame.ndcNearClip, -1.0f);
    }
    // Vectors are columns, so the world matrix acts first and stands on the right.
    EXPECT_EQ(frame.mvpMatrix, frame.projectionMatrix * frame.worldMatrix);
}

TEST_F(RendererTest, ColourCopyHoldsTheFrameAndTheQuadDrawsItBackUnchanged) {
    std::shared_ptr<FBO> copy;
    auto quad = asPlugin([] { return std::make_shared<gfx::shader::QuadRender>(); });
    ASSERT_TRUE(quad->isValid());
    auto hook = makeHook([&](const RenderParams& params) {
        // Holding the shared pointer keeps the copy alive for the texture read after the frame.
        copy = params.renderObjects->colorCopy;
        // Wipe the frame, then put the copy back over the whole window.
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The program has to be in use before the draw call below, which takes whatever program is
        // current.
        quad->use(&params);
        quad->setUniform("uTexture", copy->getColorTextureId());
        glBindVertexArray(params.renderObjects->fullScreenQuadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    });
    // As the controller does: the quad's depth comes from the 3D phase, which knows the
    // simulator's depth convention.
    auto depthPhase = makeHook([](const RenderParams&) {});
    subscribe(&Renderer::registerPhasePostModern3DCallback, depthPhase);
    subscribe(&Renderer::registerPhasePostWindowCallback, hook);
    host().runFrame();
    hook.reset();

    std::vector<std::uint8_t> frame = host().readPixels();
    std::vector<std::uint8_t> copied(static_cast<std::size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(copy->getColorTextureId(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(copied.size()),
                      copied.data());
    ASSERT_EQ(copy->getWidth(), width);
    // The copy was taken before the wipe and the frame is read after the quad was drawn, so
    // equality proves both the copy and the drawing. A missing draw would leave the magenta clear
    // colour.
    EXPECT_EQ(copied, frame);
    // The scene is not one colour, so a blank copy would not pass.
    EXPECT_NE(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 4),
              std::vector<std::uint8_t>(frame.end() - 4, frame.end()));
}

// With the plug-in's guard around every callback, as the plug-in installs it, a dispatch gives the
// hooks the simulator's frame buffers and leaves everything as the simulator had it.
TEST_F(RendererTest, ADispatchPutsBackTheSimulatorsBindingsAndState) {
    // Installs the keeper for every guarded callback, so it must be removed again at the end of
    // this case or later cases would run with it.
    gfx::ScopedSimulatorGlState::keepAcrossCallbacks();
    GLuint program = 0;
    GLuint other = 0;
    GLuint simulatorVertexArray = 0;
    glGenFramebuffers(1, &other);
    glGenVertexArrays(1, &simulatorVertexArray);
    auto hook = makeHook([&](const RenderParams& params) {
        GLint read = -1, draw = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        EXPECT_EQ(read, static_cast<GLint>(simFramebuffer()));
        EXPECT_EQ(draw, static_cast<GLint>(other));
        EXPECT_EQ(params.renderObjects->drawFramebuffer, static_cast<GLint>(other));
        // From here on the hook disturbs the frame buffer, program, vertex array, texture unit and
        // unpack alignment, and restores none of them; the dispatch has to.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        program = glCreateProgram();
        glUseProgram(program);
        glBindVertexArray(params.renderObjects->fullScreenQuadVao);
        glActiveTexture(GL_TEXTURE3);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    });
    subscribe(&Renderer::registerPhasePreWindowCallback, hook);
    // Read and draw get different frame buffers, so putting one saved binding back on both targets
    // would fail.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, simFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other);
    // Alignment 2 and texture unit 2 are not the GL defaults, so resetting to defaults cannot pass
    // for restoring.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glUseProgram(0);
    glBindVertexArray(simulatorVertexArray);
    glActiveTexture(GL_TEXTURE2);
    // Called directly, not through runFrame, so that the bindings made above are the ones the
    // dispatch finds.
    EXPECT_EQ(asPlugin([] { return Renderer::onPreDrawCallback(xplm_Phase_Window, 1, renderer); }), 1);

    GLint read = -1, draw = -1, vao = -1, unit = -1, alignment = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // A nonzero program proves that the hook ran; without it the state checks would pass with
    // nothing disturbed.
    EXPECT_NE(program, 0u);
    EXPECT_EQ(read, static_cast<GLint>(simFramebuffer()));
    EXPECT_EQ(draw, static_cast<GLint>(other));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(static_cast<GLuint>(vao), simulatorVertexArray);
    EXPECT_EQ(unit, GL_TEXTURE2);
    EXPECT_EQ(alignment, 2);
    // An empty keeper takes out the one installed at the start. The state this case changed goes
    // back to GL defaults before its objects are deleted.
    callback::installHostStateKeeper({});
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &simulatorVertexArray);
    hook.reset();
    // One more frame lets the renderer drop the expired hook before the next case.
    host().runFrame();
    glDeleteFramebuffers(1, &other);
}

TEST_F(RendererTest, HooksRunPerSubscriptionAndExpiredOnesUnregisterThePhase) {
    int calls = 0;
    auto twice = makeHook([&](const RenderParams&) { ++calls; });
    subscribe(&Renderer::registerPhasePostWindowCallback, twice);
    // A second subscription of the same hook counts separately, so one frame calls it twice.
    subscribe(&Renderer::registerPhasePostWindowCallback, twice);
    host().runFrame();
    EXPECT_EQ(calls, 2);

    // Releases the only owner, which ends both subscriptions at once. The next dispatch finds no
    // live hook and unregisters the phase.
    twice.reset();
    host().runFrame();
    EXPECT_EQ(calls, 2);
    // Already unregistered by that dispatch, so there is nothing left to remove.
    EXPECT_EQ(XPLMUnregisterDrawCallback(&Renderer::onPostDrawCallback, xplm_Phase_Window, 0, renderer), 0);

    // A new subscription has to register the phase again: the count goes from 2 to 3.
    auto again = makeHook([&](const RenderParams&) { ++calls; });
    subscribe(&Renderer::registerPhasePostWindowCallback, again);
    host().runFrame();
    EXPECT_EQ(calls, 3);
}

TEST_F(RendererTest, HooksMaySubscribeAndUnsubscribeDuringTheWalk) {
    std::vector<const char*> order;
    FrameHook late = makeHook([&](const RenderParams&) { order.push_back("late"); });
    FrameHook dropped = makeHook([&](const RenderParams&) { order.push_back("dropped"); });
    FrameHook added;
    // Runs first and changes the list during the walk: it adds 200 entries and releases a hook
    // that stands later in the list.
    FrameHook first = makeHook([&](const RenderParams&) {
        order.push_back("first");
        if (!added) {
            added = makeHook([&](const RenderParams&) { order.push_back("added"); });
            // Many subscriptions, so the list has to grow while it is walked.
            for (int i = 0; i < 200; ++i) {
                // The same hook 200 times, so each later frame appends 200 entries to the order.
                renderer->registerPhasePreWindowCallback(added);
            }
            dropped.reset();
        }
    });
    subscribe(&Renderer::registerPhasePreWindowCallback, first);
    subscribe(&Renderer::registerPhasePreWindowCallback, dropped);
    subscribe(&Renderer::registerPhasePreWindowCallback, late);
    host().runFrame();
    // The released hook is skipped within the same walk, while the added entries wait for the next
    // one.
    EXPECT_EQ(order, (std::vector<const char*>{"first", "late"}));
    order.clear();
    host().runFrame();
    // 202 is first, late and 200 times added. An assertion, because the lines below index into the
    // list.
    ASSERT_EQ(order.size(), 202u);
    EXPECT_EQ(order[0], std::string("first"));
    EXPECT_EQ(order[1], std::string("late"));
    EXPECT_EQ(order[2], std::string("added"));
}

TEST_F(RendererTest, AThrowingHookIsLoggedOnceEndsItsDispatchAndCrossesNoFurther) {
    int laterCalls = 0;
    int throws = 0;
    auto thrower = makeHook([&](const RenderParams&) {
        ++throws;
        glUseProgram(0);
        throw std::runtime_error("hook broke");
    });
    auto later = makeHook([&](const RenderParams&) { ++laterCalls; });
    subscribe(&Renderer::registerPhasePostModern3DCallback, thrower);
    subscribe(&Renderer::registerPhasePostModern3DCallback, later);
    // The log grows over the whole suite, so only the increase during this frame counts.
    std::size_t before = countOf(logText(), "hook broke");
    host().runFrame();
    EXPECT_EQ(throws, 1);
    // The exception ends the walk, so the hook subscribed after the thrower is not reached in that
    // frame.
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(countOf(logText(), "[renderer:error] a frame hook failed: hook broke"), before + 1);

    // Without the thrower the next frame reaches the later hook, which shows that its subscription
    // outlived the failure.
    thrower.reset();
    host().runFrame();
    EXPECT_EQ(laterCalls, 1);
}

TEST_F(RendererTest, A3DPhaseOfAnotherRenderTypeDoesNothing) {
    int calls = 0;
    std::shared_ptr<FBO> before;
    auto hook = makeHook([&](const RenderParams& params) {
        ++calls;
        before = params.renderObjects->depthCopy;
    });
    subscribe(&Renderer::registerPhasePreModern3DCallback, hook);
    host().runFrame();
    ASSERT_EQ(calls, 1);

    XPLMDataRef worldRenderType = XPLMFindDataRef("sim/graphics/view/world_render_type");
    XPLMSetDatai(worldRenderType, 1);
    // The callback still returns 1 when it skips the phase; only the unchanged call count shows
    // that no hook ran.
    EXPECT_EQ(Renderer::onPreDrawCallback(xplm_Phase_Modern3D, 1, renderer), 1);
    // Set back to 0 so that the next call is turned away by the plane's render type alone.
    XPLMSetDatai(worldRenderType, 0);
    XPLMDataRef planeRenderType = XPLMFindDataRef("sim/graphics/view/plane_render_type");
    XPLMSetDatai(planeRenderType, 1);
    EXPECT_EQ(Renderer::onPreDrawCallback(xplm_Phase_Modern3D, 1, renderer), 1);
    EXPECT_EQ(calls, 1);
}

// The controller takes the depth copy only while an active effect reads it: a full-window blit
// that nothing reads is skipped.
TEST_F(RendererTest, TheDepthCopyIsTakenOnlyWhileItsConditionHolds) {
    bool wanted = false;
    // The condition reads a local by reference, so it has to be cleared before this case ends.
    asPlugin([&] { renderer->setDepthCopyCondition([&] { return wanted; }); });
    std::vector<bool> copied;
    auto hook = makeHook([&](const RenderParams& params) {
        copied.push_back(params.renderObjects->depthCopy != nullptr);
        // Dropping the copy after each look means a later non-null pointer can only be a copy
        // taken since the previous frame.
        params.renderObjects->depthCopy.reset();
    });
    subscribe(&Renderer::registerPhasePostModern3DCallback, hook);
    // The first frame drops a copy that earlier cases left.
    host().runFrame();
    host().runFrame();
    wanted = true;
    host().runFrame();
    // An empty function removes the condition; a later frame calling the old one would read a dead
    // local.
    asPlugin([&] { renderer->setDepthCopyCondition({}); });
    hook.reset();
    host().runFrame();

    // Three entries, as the hook was released before the fourth frame. The first is not checked,
    // since it depends on earlier cases.
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_FALSE(copied[1]);
    EXPECT_TRUE(copied[2]);
}

TEST_F(RendererTest, AResizeRemakesEachCopyAtTheNewSizeWhileOldHoldersKeepTheirs) {
    std::shared_ptr<FBO> oldColor, oldDepth, newColor, newDepth;
    // The first frame fills the old pointer. Once that is set, the conditional picks the new one,
    // so the second frame fills it.
    auto depthHook = makeHook(
        [&](const RenderParams& params) { (oldDepth ? newDepth : oldDepth) = params.renderObjects->depthCopy; });
    auto colorHook = makeHook(
        [&](const RenderParams& params) { (oldColor ? newColor : oldColor) = params.renderObjects->colorCopy; });
    subscribe(&Renderer::registerPhasePostModern3DCallback, depthHook);
    subscribe(&Renderer::registerPhasePostWindowCallback, colorHook);
    host().runFrame();
    // The next frame finds copies of 320 by 200 for a window of 160 by 100 and has to make new
    // ones.
    host().resize(160, 100);
    host().runFrame();
    host().resize(width, height);

    for (const auto& [old, fresh] : {std::pair{oldColor, newColor}, std::pair{oldDepth, newDepth}}) {
        ASSERT_TRUE(old && fresh);
        EXPECT_NE(old, fresh);
        // The old copy keeps its width while the test holds it: a resize makes another object and
        // does not alter the shared one.
        EXPECT_EQ(old->getWidth(), width);
        EXPECT_EQ(fresh->getWidth(), 160);
        EXPECT_EQ(fresh->getHeight(), 100);
        EXPECT_TRUE(fresh->isValid());
    }
    depthHook.reset();
    colorHook.reset();
    host().runFrame();
}

TEST_F(RendererTest, ADepthCopyFromAnotherDepthFormatIsLoggedOnce) {
    auto hook = makeHook([](const RenderParams&) {});
    subscribe(&Renderer::registerPhasePostModern3DCallback, hook);
    host().runFrame();
    const char* failure = "[renderer:error] depth copy fails";
    std::size_t before = countOf(logText(), failure);
    // Counts the failure over the whole suite's log, so a depth copy that failed in an earlier
    // case also stops here.
    ASSERT_EQ(before, 0u);

    // A depth buffer of the other convention, at new sizes so the copy is made again each time.
    FBO::Params other{
        false, true, false, GL_RGBA8, static_cast<GLenum>(reverseZ ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT32F), 0};
    // A depth blit needs the same depth format on both sides, so each pass makes one fail. Two
    // sizes give two failed copies, and only one log line is expected.
    for (int size : {64, 96}) {
        std::shared_ptr<FBO> source;
        FBO::SyncFboDimension(source, other, size, size);
        XPLMSetDatai(XPLMFindDataRef("sim/graphics/view/window_width"), size);
        XPLMSetDatai(XPLMFindDataRef("sim/graphics/view/window_height"), size);
        XPLMSetDatai(XPLMFindDataRef("sim/graphics/view/plane_render_type"), 2);
        // The callback copies from the frame buffer it finds bound, so this binding puts the
        // foreign depth buffer in place of the simulator's.
        glBindFramebuffer(GL_FRAMEBUFFER, source->getId());
        EXPECT_EQ(Renderer::onPostDrawCallback(xplm_Phase_Modern3D, 0, renderer), 1);
    }
    EXPECT_EQ(countOf(logText(), failure), 1u);
    // Puts the window size back for the cases that follow.
    host().resize(width, height);
    hook.reset();
    host().runFrame();
}

TEST_F(RendererTest, HooksReachTheFilledDrawingTable) {
    // The picture without the hook is the baseline: it shows that green is not already at the
    // tested pixel and what lies beside the rectangle.
    host().runFrame();
    std::vector<std::uint8_t> without = host().readPixels();
    auto hook = makeHook([&](const RenderParams& params) {
        EXPECT_EQ(params.api, renderer->getAPI());
        params.api->drawRect(glm::vec4(10.0f, 20.0f, 30.0f, 40.0f), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    });
    subscribe(&Renderer::registerPhasePostWindowCallback, hook);
    host().runFrame();
    hook.reset();
    std::vector<std::uint8_t> with = host().readPixels();
    // Four bytes per pixel, row after row: (25, 40) starts at byte (40 * 320 + 25) * 4 = 51300.
    auto pixel = [](const std::vector<std::uint8_t>& frame, int x, int y) {
        auto at = frame.begin() + (y * width + x) * 4;
        return std::vector<std::uint8_t>(at, at + 4);
    };
    const std::vector<std::uint8_t> green{0, 255, 0, 255};
    ASSERT_NE(pixel(without, 25, 40), green);
    EXPECT_EQ(pixel(with, 25, 40), green);
    // Just past the rectangle, which starts at (10, 20) and is 30 wide and 40 high, so it ends at
    // (40, 60); the pixel there must be as before.
    EXPECT_EQ(pixel(with, 45, 65), pixel(without, 45, 65));
}

} // namespace
