/*
 * Runs subscribed hooks inside X-Plane's draw callbacks and gives them the frame's matrices and
 * sizes with copies of the simulator's depth or colour. Four slots pair a phase, modern 3D or
 * window, with a side, before or after; the first subscriber of a slot registers its callback, and
 * a dispatch that ends with no subscribers removes it. onDraw refreshes `frame` before `objects`,
 * because the copies take their size and depth mode from it, and then dispatches. Hooks are held
 * weakly, so the subscriber must keep its FrameHook alive.
 */
#include "gfx/Renderer.h"

#include "foundation/CallbackGuard.h"
#include "foundation/Logger.h"
#include "gfx/shader/UiPrograms.h"

#include <glm/mat4x4.hpp>

#include <limits>
#include <stdexcept>
#include <utility>

namespace gfx {

namespace {

constexpr XPLMDrawingPhase modern3DPhase = xplm_Phase_Modern3D;
constexpr XPLMDrawingPhase windowPhase = xplm_Phase_Window;
// A starting capacity, not a limit: the lists grow past it.
constexpr std::size_t reservedSubscribers = 100;

// X-Plane finds a callback to unregister by the same function, phase, side and refcon it was
// registered with, so both calls read them from this one table.
struct SlotCallback {
    XPLMDrawCallback_f callback;
    XPLMDrawingPhase phase;
    int before;
};

// Indexed by the renderer's slots: before-3D, after-3D, before-window, after-window.
const std::array<SlotCallback, 4> slotCallbacks{{
    {&Renderer::onPreDrawCallback, modern3DPhase, 1},
    {&Renderer::onPostDrawCallback, modern3DPhase, 0},
    {&Renderer::onPreDrawCallback, windowPhase, 1},
    {&Renderer::onPostDrawCallback, windowPhase, 0},
}};

// The lookups run when an object is made, which for the statics in onDrawCallback is the first
// callback.
struct RenderTypeDatarefs {
    XPLMDataRef world = XPLMFindDataRef("sim/graphics/view/world_render_type");
    XPLMDataRef plane = XPLMFindDataRef("sim/graphics/view/plane_render_type");
};

const FBO::Params colorCopyParams{true, false, false, GL_RGB8, GL_DEPTH_COMPONENT32F, 0};

// The simulator's depth mode at the first 3D dispatch fixes the depth copy's format for good.
const FBO::Params& depthCopyParams(bool reverseFloatZ) {
    // Colour goes to a renderbuffer, since takeDepthCopy blits depth alone and only the depth is
    // kept as a texture.
    static const FBO::Params params{
        false, true, true, GL_RGB8, static_cast<GLenum>(reverseFloatZ ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24),
        0};
    return params;
}

// Size alone does not tell formats apart: 32 bits may be float or integer, so the component type
// is compared too.
struct DepthFormat {
    GLint bits = 0;
    GLint componentType = 0;
    bool operator==(const DepthFormat&) const = default;
};

DepthFormat depthFormatOf(GLuint framebuffer) {
    // The window's own frame buffer names its depth buffer differently.
    GLenum attachment = framebuffer == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    DepthFormat format;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                               &format.bits);
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                               &format.componentType);
    return format;
}

// A blit between different depth formats copies nothing; say so once per process.
void reportDepthFormatMismatch(GLuint source, const FBO& copy) {
    static bool reported = false;
    if (reported) {
        return;
    }
    DepthFormat simulator = depthFormatOf(source);
    DepthFormat ours = depthFormatOf(copy.getId());
    if (simulator == ours) {
        return;
    }
    // Set only once a mismatch is found, so each new copy is checked until then.
    reported = true;
    logger::log(
        logger::Level::error, "renderer",
        "depth copy fails: the simulator's depth buffer has {} bits of type {:#x}, the copy {} bits of type {:#x}",
        simulator.bits, simulator.componentType, ours.bits, ours.componentType);
}

// The frame buffers the simulator had when the dispatch began, bound again for each hook and at
// the end; the rest of its state is kept by the callback's guard (ScopedSimulatorGlState).
class DispatchFramebuffers {
public:
    // Keeps its own copies of the ids, so a hook that writes to RenderObjects does not change what
    // is restored.
    explicit DispatchFramebuffers(const RenderObjects& objects)
        : readFramebuffer(objects.readFramebuffer), drawFramebuffer(objects.drawFramebuffer) {}
    // Runs as well when a hook throws out of the dispatch.
    ~DispatchFramebuffers() { rebind(); }
    DispatchFramebuffers(const DispatchFramebuffers&) = delete;
    DispatchFramebuffers& operator=(const DispatchFramebuffers&) = delete;

    void rebind() const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    }

private:
    GLint readFramebuffer;
    GLint drawFramebuffer;
};

} // namespace

// The order must follow the fields of FrameDatarefs. They are filled by position and the handles
// share one type, so the compiler would not notice a swap.
Renderer::FrameDatarefs Renderer::FrameDatarefs::find() {
    return {XPLMFindDataRef("sim/graphics/view/world_matrix"),
            XPLMFindDataRef("sim/graphics/view/projection_matrix"),
            XPLMFindDataRef("sim/graphics/view/projection_matrix_3d"),
            XPLMFindDataRef("sim/graphics/view/window_width"),
            XPLMFindDataRef("sim/graphics/view/window_height"),
            XPLMFindDataRef("sim/graphics/view/current_gl_fbo"),
            XPLMFindDataRef("sim/graphics/view/is_reverse_float_z"),
            XPLMFindDataRef("sim/graphics/view/is_reverse_y"),
            XPLMFindDataRef("sim/graphics/view/using_modern_driver"),
            XPLMFindDataRef("sim/graphics/settings/HDR_on"),
            XPLMFindDataRef("sim/time/total_running_time_sec")};
}

// The addresses of `frame`, `objects` and `api` are handed out here, and `this` goes to X-Plane on
// subscribing, so the renderer must stay where it was made.
Renderer::Renderer(std::shared_ptr<Environment> environment, std::shared_ptr<GLFont> uiFont)
    : lineShader(shader::makeLineShader()), screenSpaceColoredTriangles(shader::makeScreenspaceColoredTriangles()),
      coloredPoint(shader::makeColoredPoint()), environment(std::move(environment)), font(std::move(uiFont)),
      worldDrawing(lineShader, coloredQuad, frame),
      uiDrawing({screenSpaceLine, screenSpaceColoredTriangles, overridableTextureQuad, grayscaleTextureQuad,
                 fontRenderer, coloredPoint},
                font, RenderParams{&frame, &objects, &api}) {
    // Every text command without a font of its own draws with this one.
    if (!font) {
        throw std::invalid_argument("Renderer needs a UI font");
    }
    initAPI();
    initDrawObjects();
    for (auto& list : subscribers) {
        list.reserve(reservedSubscribers);
    }
}

// X-Plane holds `this` as the refcon and would otherwise call into a destroyed renderer.
Renderer::~Renderer() {
    for (int slot = 0; slot < slotCount; ++slot) {
        if (registered[slot]) {
            const SlotCallback& entry = slotCallbacks[slot];
            XPLMUnregisterDrawCallback(entry.callback, entry.phase, entry.before, this);
            registered[slot] = false;
        }
    }
}

void Renderer::registerPhasePreModern3DCallback(const FrameHook& hook) {
    subscribe(before3D, hook);
}
void Renderer::registerPhasePostModern3DCallback(const FrameHook& hook) {
    subscribe(after3D, hook);
}
void Renderer::registerPhasePreWindowCallback(const FrameHook& hook) {
    subscribe(beforeWindow, hook);
}
void Renderer::registerPhasePostWindowCallback(const FrameHook& hook) {
    subscribe(afterWindow, hook);
}
void Renderer::registerPhaseDebugUiCallback(const FrameHook& hook) {
    debugUiSubscribers.emplace_back(hook);
}

// One simulator callback serves all hooks of a slot; the flag prevents a second registration,
// which would run every hook twice. After a dispatch has emptied the slot, the next subscriber
// registers it again.
void Renderer::subscribe(Slot slot, const FrameHook& hook) {
    if (!registered[slot]) {
        const SlotCallback& entry = slotCallbacks[slot];
        XPLMRegisterDrawCallback(entry.callback, entry.phase, entry.before, this);
        registered[slot] = true;
    }
    subscribers[slot].emplace_back(hook);
}

// Returning 1 lets X-Plane go on with its own drawing; dispatch and the early exits all answer
// that.
int Renderer::onPreDrawCallback(XPLMDrawingPhase phase, int isBefore, void* refcon) {
    if (isBefore == 0) {
        return 1;
    }
    return onDrawCallback(phase, true, refcon);
}

int Renderer::onPostDrawCallback(XPLMDrawingPhase phase, int isBefore, void* refcon) {
    if (isBefore != 0) {
        return 1;
    }
    return onDrawCallback(phase, false, refcon);
}

int Renderer::onDrawCallback(XPLMDrawingPhase phase, bool before, void* refcon) {
    return callback::guard(logger::Level::error, "renderer", "a frame hook failed: {}", 1, [&] {
        // Each of the two callbacks keeps its own handles.
        static RenderTypeDatarefs beforeRefs;
        static RenderTypeDatarefs afterRefs;
        const RenderTypeDatarefs& refs = before ? beforeRefs : afterRefs;
        return static_cast<Renderer*>(refcon)->onDraw(phase, before, XPLMGetDatai(refs.world),
                                                      XPLMGetDatai(refs.plane));
    });
}

int Renderer::onDraw(XPLMDrawingPhase phase, bool before, int worldRenderType, int planeRenderType) {
    // 3D passes with other render types are left alone: no copy is taken and no hook runs.
    if (phase == modern3DPhase && worldRenderType == 0) {
        // Tested before the updates, so a slot without subscribers costs no blit.
        if (planeRenderType != 2 || subscribers[before ? before3D : after3D].empty()) {
            return 1;
        }
        updateFrameVariables(modern3DPhase);
        updateRenderObjects(modern3DPhase);
        return onModern3DPhase(before);
    }
    if (phase == windowPhase) {
        if (subscribers[before ? beforeWindow : afterWindow].empty()) {
            return 1;
        }
        updateFrameVariables(windowPhase);
        updateRenderObjects(windowPhase);
        return onWindowPhase(before);
    }
    return 1;
}

void Renderer::updateFrameVariables(XPLMDrawingPhase phase) {
    // The handles are looked up at the first dispatch and kept from then on.
    if (!frameDatarefs) {
        frameDatarefs = FrameDatarefs::find();
    }
    const FrameDatarefs& refs = *frameDatarefs;
    // glm stores its matrices by column in 16 adjacent floats, the layout OpenGL matrices use, so
    // the array is read straight in.
    XPLMGetDatavf(refs.worldMatrix, &frame.worldMatrix[0][0], 0, 16);
    frame.hdrOn = XPLMGetDatai(refs.hdrOn);
    frame.modernDriver = XPLMGetDatai(refs.modernDriver);
    // In the window phase the current projection is the 2D one, so the matrix of the 3D drawing is
    // read instead and mvpMatrix still maps world positions to the screen.
    XPLMDataRef projection = phase == modern3DPhase ? refs.projectionMatrix : refs.projectionMatrix3d;
    XPLMGetDatavf(projection, &frame.projectionMatrix[0][0], 0, 16);
    frame.mvpMatrix = frame.projectionMatrix * frame.worldMatrix;
    frame.reverseFloatZ = XPLMGetDatai(refs.reverseFloatZ);
    frame.reverseY = XPLMGetDatai(refs.reverseY);

    if (phase == modern3DPhase) {
        // Index 10 is column 2, row 2; index 14 column 3, row 2.
        float p10 = frame.projectionMatrix[2][2];
        float p14 = frame.projectionMatrix[3][2];
        // In a standard GL projection p10 is -(f + n) / (f - n) and p14 is -2fn / (f - n); the two
        // divisions solve these for n and f. With n = 1 and f = 3, p10 is -2 and p14 is -3, giving
        // -3 / -3 = 1 and -3 / -1 = 3.
        if (frame.reverseFloatZ == 0) {
            frame.nearClip = p14 / (p10 - 1.0f);
            frame.farClip = p14 / (p10 + 1.0f);
            frame.ndcNearClip = -1.0f;
        } else {
            // The reversed projection is taken to have no far plane, with p14 the near distance
            // itself. Depth is then near / distance: 1 at the near plane, falling towards 0 far
            // away.
            frame.nearClip = p14;
            frame.farClip = std::numeric_limits<float>::infinity();
            frame.ndcNearClip = 1.0f;
        }
    }
    frame.windowWidth = XPLMGetDatai(refs.windowWidth);
    frame.windowHeight = XPLMGetDatai(refs.windowHeight);
    frame.simFramebuffer = XPLMGetDatai(refs.currentFbo);
    frame.runningTime = XPLMGetDataf(refs.runningTime);
}

void Renderer::updateRenderObjects(XPLMDrawingPhase phase) {
    // Read before the copies, which use the read buffer as their source; dispatch binds both
    // again.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &objects.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &objects.readFramebuffer);
    if (phase == modern3DPhase) {
        // Without a predicate the copy is taken every time. When the predicate declines, the
        // previous copy stays, or none if there has been none yet.
        if (!depthCopyWanted || depthCopyWanted()) {
            takeDepthCopy();
        }
    } else {
        takeColorCopy();
    }
}

void Renderer::takeDepthCopy() {
    // Holding the old buffer keeps its address in use, so the new one cannot be given the same
    // address and the comparison below reliably detects a replacement.
    std::shared_ptr<FBO> previous = objects.depthCopy;
    FBO::SyncFboDimension(objects.depthCopy, depthCopyParams(frame.reverseFloatZ != 0), frame.windowWidth,
                          frame.windowHeight);
    auto source = static_cast<GLuint>(objects.readFramebuffer);
    if (objects.depthCopy != previous) {
        reportDepthFormatMismatch(source, *objects.depthCopy);
    }
    // Stored beside the copy because `frame` is refreshed even when no copy is taken; these flags
    // keep describing the depth actually held.
    objects.reverseY = frame.reverseY != 0;
    objects.reverseFloatZ = frame.reverseFloatZ != 0;
    // Naming both buffers leaves the simulator's bindings untouched. GL accepts only GL_NEAREST
    // for a depth blit.
    glBlitNamedFramebuffer(source, objects.depthCopy->getId(), 0, 0, frame.windowWidth, frame.windowHeight, 0, 0,
                           frame.windowWidth, frame.windowHeight, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

void Renderer::takeColorCopy() {
    FBO::SyncFboDimension(objects.colorCopy, colorCopyParams, frame.windowWidth, frame.windowHeight);
    // Source and target rectangles are equal, so the linear filter blends nothing. The blit fills
    // mip level 0 only; smaller levels need regenerateMipmaps.
    glBlitNamedFramebuffer(static_cast<GLuint>(objects.readFramebuffer), objects.colorCopy->getId(), 0, 0,
                           frame.windowWidth, frame.windowHeight, 0, 0, frame.windowWidth, frame.windowHeight,
                           GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

int Renderer::onModern3DPhase(bool before) {
    return dispatch(before ? before3D : after3D);
}

int Renderer::onWindowPhase(bool before) {
    return dispatch(before ? beforeWindow : afterWindow);
}

int Renderer::dispatch(Slot slot) {
    DispatchFramebuffers restore(objects);
    // The simulator's own drawing must not land in frame buffer 0 by accident.
    restore.rebind();

    RenderParams params{&frame, &objects, &api};
    std::vector<std::weak_ptr<FrameHookFunction>>& list = subscribers[slot];
    // Hooks that subscribe during the walk run from the next dispatch on; indices stay valid
    // while the list grows.
    std::size_t end = list.size();
    for (std::size_t index = 0; index < end;) {
        // The lock shares ownership for the length of the call, so a hook whose owner lets go of
        // it meanwhile is not destroyed while it runs.
        FrameHook hook = list[index].lock();
        if (!hook) {
            // The next entry moves into this index, so the index stays. With three hooks and the
            // second expired, the end drops from 3 to 2 and the third hook runs at index 1.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            --end;
            continue;
        }
        (*hook)(params);
        ++index;
    }
    // A hook added during the walk counts here, so it keeps the callback registered.
    if (list.empty()) {
        const SlotCallback& entry = slotCallbacks[slot];
        XPLMUnregisterDrawCallback(entry.callback, entry.phase, entry.before, this);
        registered[slot] = false;
    }
    return 1;
}

void Renderer::initAPI() {
    // Both calls fill the one function table that hooks reach through RenderParams::api.
    worldDrawing.fillTable(api);
    uiDrawing.fillTable(api);
}

void Renderer::initDrawObjects() {
    // Two triangles covering the screen in normalised device coordinates.
    constexpr std::array<float, 12> corners{-1, -1, -1, 1, 1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    glGenVertexArrays(1, &objects.fullScreenQuadVao);
    glGenBuffers(1, &buffer);
    glBindVertexArray(objects.fullScreenQuadVao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // 12 floats make 6 corners of 2 coordinates, 48 bytes in all.
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Records the buffer now bound to GL_ARRAY_BUFFER in the vertex array, which is why that
    // buffer may be unbound afterwards. A stride of 0 means the corners are tightly packed.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

} // namespace gfx
