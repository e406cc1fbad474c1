#pragma once

#include <glm/gtc/packing.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

// The depth of field's formulas written out on the CPU, so that tests judge the shaders by
// numbers that the code under test did not make.
namespace korvid::test::dof {

inline constexpr float nearClip = 0.1f;
inline constexpr float farClip = 20000.0f;
inline constexpr float sky = std::numeric_limits<float>::infinity();
inline constexpr float focusLimit = 10000.0f;
inline constexpr float cocDepthLimit = 100000.0f;

// What a 16-bit float buffer keeps of a value.
inline float half(float value) {
    return glm::unpackHalf1x16(glm::packHalf1x16(value));
}

// The depth-buffer value of a distance (the sky at the far plane).
inline float depthOf(float distance, bool reverseZ) {
    if (reverseZ) {
        return std::isinf(distance) ? 0.0f : nearClip / distance;
    }
    if (std::isinf(distance)) {
        return 1.0f;
    }
    const float ndc = (farClip + nearClip - 2.0f * nearClip * farClip / distance) / (farClip - nearClip);
    return (ndc + 1.0f) / 2.0f;
}

inline float linearDepth(float d, bool reverseZ, float limit) {
    float z = 0.0f;
    if (reverseZ) {
        z = d > 0.0f ? nearClip / d : limit;
    } else {
        const float ndc = 2.0f * d - 1.0f;
        z = 2.0f * nearClip * farClip / (farClip + nearClip - ndc * (farClip - nearClip));
    }
    return std::clamp(z, 0.0f, limit);
}

struct Lens {
    float focalLength;
    float fNumber;
};

inline Lens automaticLens(float focus) {
    if (focus <= 0.0f) {
        return {350.0f, 2.8f};
    }
    if (focus <= 0.5f) {
        return {350.0f - 250.0f * (focus / 0.5f), 2.8f};
    }
    if (focus <= 1.0f) {
        return {100.0f, 2.8f};
    }
    if (focus <= 10.0f) {
        const float k = (focus - 1.0f) / 9.0f;
        return {100.0f - 50.0f * k, 2.8f + 21.2f * k};
    }
    if (focus <= 1000.0f) {
        const float k = (focus - 10.0f) / 990.0f;
        return {50.0f - 26.0f * k, 24.0f + 376.0f * k};
    }
    return {24.0f, 400.0f};
}

// The signed circle of confusion of a pixel at linear depth x, with the divisions' small floors.
inline float circleOfConfusion(float x, float focus, Lens lens) {
    const float lensFactor = lens.focalLength * lens.focalLength / std::max(std::abs(lens.fNumber), 1e-6f);
    const float cocInMM = lensFactor / std::max(std::abs(focus / 1000.0f - lens.focalLength), 1e-6f) *
                          (std::abs(x - focus) / (x == 0.0f ? 1.0f : x));
    const float c = std::clamp(cocInMM * 0.024f, 0.0f, 1.0f);
    return x < focus ? -c : c;
}

// One frame of the focus smoothing, stored in the 16-bit focus buffer.
inline float smoothedFocus(float previous, float requested, float speed) {
    return half(previous + (requested - previous) * speed);
}

} // namespace korvid::test::dof
