/*
 * Blurs the frame by distance from a focus point, drawing first into a buffer of its own and then
 * from there into the frame. Each frame takes up a waiting screen pick, may read the depth under
 * it to set "Focus dist", and in camera mode derives the near and far blur distances from a lens
 * model before drawing. The focus distance lives in the effect's vars, so the sampling, the lens
 * model and the blur program all share that one value. The order matters: each step uses what the
 * one before it stored.
 */
#include "gfx/fx/DepthOfField.h"

#include "XPLM.h"
#include "foundation/Logger.h"
#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "kwui/DoFControl.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;

namespace {

constexpr const char* kDepthOfFieldLogCategory = "DepthOfField";
const FBO::Params dofTargetParams{true, false, false, GL_RGB8, GL_DEPTH_COMPONENT32F, 0};
constexpr std::uint64_t kCrosshairLayer = 100;
constexpr float kCrosshairHalfLength = 10.0f;
const glm::vec4 kCrosshairColor{1.0f, 0.0f, 0.0f, 1.0f};

// Gives null when the program has no uniform of that name. drawBlur dereferences the results
// unchecked, so the names given in the constructor must match the program's.
std::shared_ptr<shader::Uniform> uniformOf(shader::Shader& program, const char* name) {
    auto& uniforms = program.getUniforms();
    auto found = uniforms.find(name);
    return found == uniforms.end() ? nullptr : found->second;
}

// Draws two triangles with whichever program is already in use, then unbinds it, so every draw has
// to call use again first.
void drawFullScreenQuad(const RenderParams& params) {
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glUseProgram(0);
    glBindVertexArray(0);
}

void setIfChanged(shader::Uniform& uniform, const UniformValue& value) {
    if (uniform.value != value) {
        uniform.value = value;
        uniform.dirty = true;
    }
}

// The pixel of a coordinate from -1 to 1, kept inside the copy whatever the sliders or a flipped
// Y made of it.
int pixelInside(float ndc, int size) {
    // Maps -1 to 0 and 1 to size, which is one past the last pixel; the clamp brings it back. With
    // size 1920, 0 gives 960 and 1 gives 1919.
    const int pixel = shader::clampedCast<int>((ndc + 1.0f) * 0.5f * static_cast<float>(size));
    return std::clamp(pixel, 0, size - 1);
}

// Turns a depth buffer value into distance along the view. Reversed depth is 1 at the near plane
// and falls towards 0 with distance, so the far plane plays no part and depth 0 gives infinity.
// Otherwise depth 0 gives nearClip and depth 1 gives farClip.
float distanceAtDepth(float depth, float nearClip, float farClip, bool reverseFloatZ) {
    if (reverseFloatZ) {
        return nearClip / depth;
    }
    return 2.0f * nearClip * farClip / ((nearClip + farClip) - (2.0f * depth - 1.0f) * (farClip - nearClip));
}

// A value read as `T`; another numeric alternative is converted, anything else gives the default
// and is logged once.
template <typename T> T numberIn(const Var& var, bool& mismatchReported) {
    // The caller owns the flag, so each variable gets its own single log line instead of one every
    // frame.
    if (std::optional<T> number = shader::numericAs<T>(var.value)) {
        return *number;
    }
    if (!mismatchReported) {
        mismatchReported = true;
        logger::log(logger::Level::error, kDepthOfFieldLogCategory, "{} holds no number; its default is used",
                    var.name);
    }
    return shader::numericAs<T>(var.uiData.defaultValue).value_or(T{});
}

} // namespace

// The uniform handles are looked up in dofProgram, which must therefore stay declared before
// dofUniforms: members are initialised in declaration order.
DepthOfField::DepthOfField()
    : Effect(cName, colorEffectOutputParams), dofUniforms{uniformOf(dofProgram, "uFocusDist"),
                                                          uniformOf(dofProgram, "uVisualizeDepth"),
                                                          uniformOf(dofProgram, "uColorPop"),
                                                          uniformOf(dofProgram, "uColorPopStrength"),
                                                          uniformOf(dofProgram, "uNearBlurDist"),
                                                          uniformOf(dofProgram, "uFarBlurDist"),
                                                          uniformOf(dofProgram, "uBlurClamp")} {
    depthInput = true;
    setVars({
        {cDrawCrosshairs, false, UiData{false, false, true, UiWidget::checkbox, 0.01f, {}}, ""},
        {cFocusDist, 5.0f, UiData{5.0f, 0.3f, 25.0f, UiWidget::dragFloat, 0.01f, {}}, ""},
    });
}

void DepthOfField::onWindowCallback(const RenderParams& params) {
    // Before the first qualifying 3D phase there is no depth to focus or blur by; a program that
    // failed to build would draw garbage. Either way the frame stays as it is.
    if (!params.renderObjects->depthCopy || !dofProgram.isValid()) {
        return;
    }
    const FrameVariables& frame = *params.frameVariables;
    FBO::SyncFboDimension(dofFbo, dofTargetParams, frame.windowWidth, frame.windowHeight);
    // Camera mode refocuses every frame; manual mode keeps the stored distance unless sampling is
    // switched on.
    if (mode == cCameraSimulationMode) {
        sampleFocusDistance = true;
    }
    // Must run before the depth is read, so that a new pick sets the focus in this same frame.
    takePendingFocusSample(frame);
    if (sampleFocusDistance) {
        setFocusDist(readFocusDistance(params));
    }
    if (mode == cCameraSimulationMode) {
        simulateCamera();
    }
    drawBlur(params);
    drawIntoFrame(params);
    // Drawn last, so the blurred image does not cover the lines.
    if (drawsCrosshairs()) {
        drawCrosshairs(params);
    }
}

void DepthOfField::buildDebugUI() {
    Effect::buildDebugUI();
    kwui::DoFControl(std::static_pointer_cast<DepthOfField>(shared_from_this())).buildControls();
}

void DepthOfField::setFocusDistSampleByWinCoord(int x, int y) {
    pendingFocusSample = glm::vec2(static_cast<float>(x), static_cast<float>(y));
}

float DepthOfField::getFocusDist() {
    return numberIn<float>(vars.at(cFocusDist), focusDistMismatchReported);
}

// Keeps the pick both in pixels, for the crosshair, and in -1 to 1 coordinates, for the depth
// read. In a 1920 by 1080 window, (960, 270) becomes (0, -0.5). Clearing the pick afterwards makes
// it count once.
void DepthOfField::takePendingFocusSample(const FrameVariables& frame) {
    if (glm::length(pendingFocusSample) <= 0.0f) {
        return;
    }
    focusSampleWinCoord = pendingFocusSample;
    focusDistSampleCoordNDC = glm::vec2(2.0f * pendingFocusSample.x / static_cast<float>(frame.windowWidth) - 1.0f,
                                        2.0f * pendingFocusSample.y / static_cast<float>(frame.windowHeight) - 1.0f);
    pendingFocusSample = glm::vec2(0.0f);
}

// Reads one depth value back from the GPU, which waits for pending rendering. It leaves the depth
// copy bound as framebuffer, so later drawing has to bind its own target.
float DepthOfField::readFocusDistance(const RenderParams& params) const {
    const RenderObjects& objects = *params.renderObjects;
    const FBO& depthCopy = *objects.depthCopy;
    glm::vec2 ndc = focusDistSampleCoordNDC;
    if (objects.reverseY) {
        ndc.y = -ndc.y;
    }
    float depth = 0.0f;
    glBindFramebuffer(GL_FRAMEBUFFER, depthCopy.getId());
    glReadPixels(pixelInside(ndc.x, depthCopy.getWidth()), pixelInside(ndc.y, depthCopy.getHeight()), 1, 1,
                 GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const FrameVariables& frame = *params.frameVariables;
    return distanceAtDepth(depth, frame.nearClip, frame.farClip, objects.reverseFloatZ);
}

// Thin-lens depth of field, in metres. With 35 mm, aperture 24 and a 0.03 mm limit, the blur limit
// is 0.00072 and the hyperfocal distance about 1.74 m. Focused at 1 m, sharpness runs from about
// 0.64 m to 2.31 m.
void DepthOfField::simulateCamera() {
    const float focalLength = camFocusLengthMm / 1000.0f;
    const float squaredFocalLength = focalLength * focalLength;
    const float blurLimit = camAperture * cocLimitMm / 1000.0f;
    hyperfocalDistM = squaredFocalLength / blurLimit + focalLength;
    // Focusing beyond the hyperfocal distance would gain no far sharpness and lose some near, so
    // the focus stops there. This also turns an infinite distance from the depth read into a
    // finite one.
    const float focus = std::min(getFocusDist(), hyperfocalDistM);
    setFocusDist(focus);
    const float spread = (focus - focalLength) * blurLimit;
    // At the hyperfocal distance the denominator is zero up to rounding, which must not turn
    // "sharp to infinity" into a negative far distance.
    farBlurDist = spread >= squaredFocalLength ? std::numeric_limits<float>::infinity()
                                               : focus * squaredFocalLength / (squaredFocalLength - spread);
    nearBlurDist = focus * squaredFocalLength / (squaredFocalLength + spread);
}

void DepthOfField::setFocusDist(float metres) {
    vars.at(cFocusDist).value = metres;
}

bool DepthOfField::drawsCrosshairs() {
    return numberIn<bool>(vars.at(cDrawCrosshairs), drawCrosshairsMismatchReported);
}

// Expects the focus and blur distances to be final for this frame, and leaves its result in dofFbo
// for drawIntoFrame.
void DepthOfField::drawBlur(const RenderParams& params) {
    glBindFramebuffer(GL_FRAMEBUFFER, dofFbo->getId());
    // Two texture units (colour and depth); depth testing on, depth writes off.
    XPLMSetGraphicsState(0, 2, 0, 0, 0, 1, 0);
    setIfChanged(*dofUniforms.focusDist, getFocusDist());
    setIfChanged(*dofUniforms.visualizeDepth, visualizeDepth);
    setIfChanged(*dofUniforms.colorPop, colorPop);
    setIfChanged(*dofUniforms.colorPopStrength, colorPopStrength);
    setIfChanged(*dofUniforms.nearBlurDist, nearBlurDist);
    setIfChanged(*dofUniforms.farBlurDist, farBlurDist);
    setIfChanged(*dofUniforms.blurClamp, blurStrength);
    dofProgram.use(nullptr);
    dofProgram.updateBuiltInVars(params);
    drawFullScreenQuad(params);
}

void DepthOfField::drawIntoFrame(const RenderParams& params) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(params.renderObjects->drawFramebuffer));
    // One texture unit, with blending and depth testing off, so the quad replaces the frame
    // whatever depth it holds.
    XPLMSetGraphicsState(0, 1, 0, 0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    quadProgram.use(&params);
    quadProgram.setUniform("uTexture", dofFbo->getColorTextureId());
    drawFullScreenQuad(params);
}

// Two 20-pixel lines crossing at the last pick: for (960, 540) the vertical one runs from y 530 to
// 550.
void DepthOfField::drawCrosshairs(const RenderParams& params) const {
    const glm::vec2 centre = focusSampleWinCoord;
    params.api->drawLine(false, kCrosshairLayer, {centre.x, centre.y - kCrosshairHalfLength},
                         {centre.x, centre.y + kCrosshairHalfLength}, kCrosshairColor);
    params.api->drawLine(false, kCrosshairLayer, {centre.x - kCrosshairHalfLength, centre.y},
                         {centre.x + kCrosshairHalfLength, centre.y}, kCrosshairColor);
}

} // namespace gfx::fx
