#pragma once

#include "XPLM.h"
#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "gfx/api/UiDrawing.h"
#include "gfx/api/WorldDrawing.h"
#include "gfx/shader/ColoredQuad.h"
#include "gfx/shader/FontRenderer.h"
#include "gfx/shader/GrayscaleTextureQuad.h"
#include "gfx/shader/OverridableTextureQuad.h"
#include "gfx/shader/ScreenSpaceLine.h"
#include "gfx/shader/Shader.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Environment;
class GLFont;

namespace gfx {

using FrameHookFunction = std::function<void(const RenderParams&)>;
// Owned by its subscriber; the renderer holds it weakly, so dropping it unsubscribes.
using FrameHook = std::shared_ptr<FrameHookFunction>;

// The plug-in's one connection to the simulator's drawing: draw callbacks for the phases that
// have subscribers, the frame state, the frame's colour and depth copies, and the UI programs.
class Renderer {
public:
    Renderer(std::shared_ptr<Environment> environment, std::shared_ptr<GLFont> uiFont);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void registerPhasePreModern3DCallback(const FrameHook& hook);
    void registerPhasePostModern3DCallback(const FrameHook& hook);
    void registerPhasePreWindowCallback(const FrameHook& hook);
    void registerPhasePostWindowCallback(const FrameHook& hook);
    // Kept, but no draw callback is registered for debug UI hooks, so they never run.
    void registerPhaseDebugUiCallback(const FrameHook& hook);

    api::Functions* getAPI() { return &api; }
    // Asked at each qualifying 3D dispatch whether anyone will read the depth copy; without a
    // condition it is always taken.
    void setDepthCopyCondition(std::function<bool()> wanted) { depthCopyWanted = std::move(wanted); }

    static int onPreDrawCallback(XPLMDrawingPhase phase, int isBefore, void* refcon);
    static int onPostDrawCallback(XPLMDrawingPhase phase, int isBefore, void* refcon);

private:
    // The four served phases, in the order of the flags and lists.
    enum Slot { before3D, after3D, beforeWindow, afterWindow, slotCount };

    struct FrameDatarefs {
        XPLMDataRef worldMatrix, projectionMatrix, projectionMatrix3d, windowWidth, windowHeight, currentFbo,
            reverseFloatZ, reverseY, modernDriver, hdrOn, runningTime;
        static FrameDatarefs find();
    };

    static int onDrawCallback(XPLMDrawingPhase phase, bool before, void* refcon);
    int onDraw(XPLMDrawingPhase phase, bool before, int worldRenderType, int planeRenderType);
    void subscribe(Slot slot, const FrameHook& hook);
    void updateFrameVariables(XPLMDrawingPhase phase);
    void updateRenderObjects(XPLMDrawingPhase phase);
    void takeDepthCopy();
    void takeColorCopy();
    int onModern3DPhase(bool before);
    int onWindowPhase(bool before);
    int dispatch(Slot slot);
    void initAPI();
    void initDrawObjects();

    std::array<bool, slotCount> registered{};
    api::Functions api;
    shader::Shader lineShader;
    shader::ScreenSpaceLine screenSpaceLine;
    shader::Shader screenSpaceColoredTriangles;
    shader::OverridableTextureQuad overridableTextureQuad;
    shader::GrayscaleTextureQuad grayscaleTextureQuad;
    shader::ColoredQuad coloredQuad;
    shader::FontRenderer fontRenderer;
    shader::Shader coloredPoint;
    std::shared_ptr<Environment> environment;
    std::shared_ptr<GLFont> font;
    RenderObjects objects;
    FrameVariables frame;
    std::array<std::vector<std::weak_ptr<FrameHookFunction>>, slotCount> subscribers;
    std::vector<std::weak_ptr<FrameHookFunction>> debugUiSubscribers;
    // Behind the drawing table; the UI part holds the UI command queue.
    api::WorldDrawing worldDrawing;
    api::UiDrawing uiDrawing;
    std::optional<FrameDatarefs> frameDatarefs;
    std::function<bool()> depthCopyWanted;
};

} // namespace gfx
