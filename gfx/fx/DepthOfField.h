#pragma once

#include "gfx/FBO.h"
#include "gfx/fx/Effect.h"
#include "gfx/fx/programs/DepthOfField.h"
#include "gfx/shader/QuadRender.h"

#include <glm/vec2.hpp>

#include <memory>

struct FrameVariables;

namespace gfx::fx {

// A one-program depth of field: a Poisson-disc blur whose radius grows with the distance from the
// focus, focused by hand or by a simulated camera lens, with a fade to grey by depth and a depth
// view. The chain does not make it; it runs like any other effect when one holds it.
class DepthOfField : public Effect {
public:
    static constexpr const char* cName = "Depth of Field";
    static constexpr const char* cDrawCrosshairs = "Draw crosshairs";
    static constexpr const char* cFocusDist = "Focus dist";
    static constexpr int cManualMode = 0;
    static constexpr int cCameraSimulationMode = 1;

    DepthOfField();

    void onModern3DCallback(const RenderParams& params) override {}
    void onWindowCallback(const RenderParams& params) override;
    void buildDebugUI() override;

    // A point in frame-buffer pixels, taken up on the next frame.
    void setFocusDistSampleByWinCoord(int x, int y);
    // "Focus dist" in metres, whatever numeric alternative a preset stored.
    float getFocusDist();

    int* getModePtr() { return &mode; }
    bool* getSampleFocusDistancePtr() { return &sampleFocusDistance; }
    bool* getVisualizeDepthPtr() { return &visualizeDepth; }
    bool* getColorPopPtr() { return &colorPop; }
    float* getBlurStrengthPtr() { return &blurStrength; }
    float* getColorPopStrengthPtr() { return &colorPopStrength; }
    glm::vec2* getFocusDistSampleCoordNDCPtr() { return &focusDistSampleCoordNDC; }
    float* getNearBlurDistPtr() { return &nearBlurDist; }
    float* getFarBlurDistPtr() { return &farBlurDist; }
    float* getHyperfocalDistMPtr() { return &hyperfocalDistM; }
    float* getCamFocusLengthMmPtr() { return &camFocusLengthMm; }
    float* getCamAperturePtr() { return &camAperture; }

private:
    // The program's own uniforms, marked for upload only when their value changes.
    struct DofUniforms {
        std::shared_ptr<shader::Uniform> focusDist, visualizeDepth, colorPop, colorPopStrength, nearBlurDist,
            farBlurDist, blurClamp;
    };

    void takePendingFocusSample(const FrameVariables& frame);
    float readFocusDistance(const RenderParams& params) const;
    void simulateCamera();
    void setFocusDist(float metres);
    bool drawsCrosshairs();
    void drawBlur(const RenderParams& params);
    void drawIntoFrame(const RenderParams& params);
    void drawCrosshairs(const RenderParams& params) const;

    std::shared_ptr<FBO> dofFbo;
    shader::DepthOfField dofProgram;
    shader::QuadRender quadProgram;
    DofUniforms dofUniforms;
    int mode = cCameraSimulationMode;
    bool sampleFocusDistance = false;
    bool visualizeDepth = false;
    bool colorPop = false;
    float blurStrength = 0.5f;
    float colorPopStrength = 1.0f;
    glm::vec2 focusDistSampleCoordNDC{0.0f, 0.0f};
    glm::vec2 focusSampleWinCoord{0.0f, 0.0f};
    // (0, 0) means no pick is waiting.
    glm::vec2 pendingFocusSample{0.0f, 0.0f};
    float nearBlurDist = 1.0f;
    float farBlurDist = 20.0f;
    float hyperfocalDistM = 0.0f;
    float camFocusLengthMm = 35.0f;
    float camAperture = 24.0f;
    const float cocLimitMm = 0.03f;
    bool focusDistMismatchReported = false;
    bool drawCrosshairsMismatchReported = false;
};

} // namespace gfx::fx
