#pragma once

#include "SampledImage.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

// The bokeh and compositing passes of the depth of field written out on the CPU, one output pixel
// at a time, so that tests judge the shaders by numbers that the code under test did not make.
// Every function reads its inputs as the pass does: the caller hands it the buffer level the pass
// samples.
namespace korvid::test::dof {

// The effect's values the passes read, and one window pixel in texture coordinates.
struct BokehSettings {
    glm::vec2 pixelSize{0.0f};
    float blurQuality = 7.0f;
    float nearPlaneMaxBlur = 1.0f;
    float farPlaneMaxBlur = 2.0f;
    float bokehBusyFactor = 0.5f;
    float anamorphicFactor = 1.0f;
    float anamorphicSpreadFactor = 0.0f;
    float anamorphicAlignmentFactor = 0.0f;
    float highlightThresholdFarPlane = 0.0f;
    float highlightGainFarPlane = 0.5f;
    float highlightThresholdNearPlane = 0.0f;
    float highlightGainNearPlane = 0.0f;
};

// The debug checkboxes of the near blur and the combiner.
struct DebugSwitches {
    bool showNearPlaneAlpha = false;
    bool showNearPlaneBlurred = false;
    bool showOnlyFarPlaneBlurred = false;
};

glm::vec4 preBlur(const SampledImage& colour, const SampledImage& coc, glm::vec2 texCoord,
                  const BokehSettings& settings);

glm::vec4 bokehBlur(const SampledImage& coc, const SampledImage& preBlurred, glm::vec2 texCoord,
                    const BokehSettings& settings);

glm::vec4 nearBokehBlur(const SampledImage& cocBlur, const SampledImage& farBlurred, glm::vec2 texCoord,
                        const BokehSettings& settings, DebugSwitches switches = {});

glm::vec4 tentFilter(const SampledImage& farBlurred, glm::vec2 texCoord, glm::vec2 pixelSize);

glm::vec4 combiner(const SampledImage& sharp, const SampledImage& coc, const SampledImage& nearLayer,
                   const SampledImage& farLayer, glm::vec2 texCoord, const BokehSettings& settings,
                   DebugSwitches switches = {});

// The near blur's blend alpha from the blurred and the unblurred near circle of confusion.
float nearPlaneAlpha(float blurred, float unblurred, float nearPlaneMaxBlur);

// A float buffer's debug view of one value: near (negative) red, far (positive) blue.
glm::vec4 floatView(float value);

} // namespace korvid::test::dof
