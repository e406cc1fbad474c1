/*
 * Computes single pixels of three disc blurs, a tent filter and the final blend in plain float
 * arithmetic. The disc blurs share ringWalk: they start from the pixel's own colour, add weighted
 * taps ring by ring and divide by the summed weight. No pass function calls another and nothing is
 * kept between calls; the caller passes one stage's image to the next, from preBlur through the
 * far and near blurs to combiner. In the signed circle of confusion negative means near and
 * positive far.
 */
#include "CinematicDoFReference.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvid::test::dof {

namespace {

constexpr float pi = 3.1415926538f;
constexpr float twoPi = 6.28318530717958f;

float saturate(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

float smoothstep01(float x) {
    const float t = saturate(x);
    return t * t * (3.0f - 2.0f * t);
}

// The weights sum to 1, so a grey keeps its value.
float luma(glm::vec3 colour) {
    return 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
}

// Full weight up to half a unit inside the size, none from half a unit beyond it, and a linear
// fall between: size 2 and distance 2.25 give 0.25.
float sampleWeight(float size, float distance) {
    return saturate(size - distance + 0.5f);
}

// Lifts bright colours far more than dark ones: 0.5 stays 0.5 while 1.0 becomes 2.0. The clamp at
// 1.49 keeps the divisor at 0.01 or more.
glm::vec3 accentuate(glm::vec3 colour) {
    return colour / (1.5f - glm::clamp(colour, 0.0f, 1.49f));
}

// The inverse of accentuate for channels from 0 to 1.49: 2.0 goes back to 1.5 * 2 / 3 = 1.0. It is
// applied after averaging, so bright taps keep their extra share.
glm::vec3 correctAccentuation(glm::vec3 colour) {
    return 1.5f * colour / (1.0f + colour);
}

// The boost factor lies between 1 and 2, growing as the brightest tap exceeds the blurred luma. A
// gain of 0 returns the plain blur; a gain above 1 extrapolates, 5 giving -4 parts blurred and 5
// parts boosted.
glm::vec3 highlight(glm::vec3 blurred, float largestLuma, glm::vec3 accentuatedAverage, float gain) {
    const glm::vec3 boosted = correctAccentuation(accentuatedAverage) * (1.0f + saturate(largestLuma - luma(blurred)));
    return (1.0f - gain) * blurred + gain * boosted;
}

// What the disc blurs' vertex stage hands on: ring count and the largest blurs in pixels.
struct DiscStage {
    int rings;
    float farBlurPixels;
    float nearBlurPixels;
};

DiscStage discStage(const BokehSettings& settings) {
    // The blur settings are percentages of a texture-coordinate length, divided here by the
    // pixel's diagonal. At 128 x 96 the diagonal is 5 / 384, so a far blur of 2 becomes 0.02 * 384
    // / 5 = 1.536 pixels. The default pixelSize of zero would divide by zero, so callers must set
    // it.
    const float pixelLength = glm::length(settings.pixelSize);
    return {static_cast<int>(std::round(settings.blurQuality)), (settings.farPlaneMaxBlur / 100.0f) / pixelLength,
            (settings.nearPlaneMaxBlur / 100.0f) / pixelLength};
}

using Shaping = std::function<glm::vec2(glm::vec2)>;

glm::vec2 unshaped(glm::vec2 offset) {
    return offset;
}

// Both branches give the same direction, though possibly a full turn apart, which the sine and
// cosine taken later do not notice.
float directionAngle(glm::vec2 direction) {
    if (std::abs(direction.x) > std::abs(direction.y)) {
        return std::atan2(direction.y, direction.x);
    }
    return pi / 2.0f - std::atan2(direction.x, direction.y);
}

// The bokeh's anamorphic shape at a pixel: stretched by the shape factor, turned toward the centre.
Shaping anamorphic(glm::vec2 texCoord, const BokehSettings& settings) {
    const glm::vec2 v = texCoord - 0.5f;
    // A factor of 1 gives q = 1 and leaves the disc round. With spread 0 the effect grows with the
    // distance from the centre: factor 0.5 gives q = 0.5 in the middle of an edge. Spread 1
    // applies the factor equally everywhere.
    const float q = glm::mix(1.0f, settings.anamorphicFactor,
                             glm::mix(glm::length(2.0f * v), 1.0f, settings.anamorphicSpreadFactor));
    glm::vec2 u = glm::normalize(v);
    // Alignment 0 allows a vertical part of up to 0.5, alignment 1 none, which leaves the same
    // horizontal axis at all heights. The clamp must come before the angle is taken.
    const float limit = (1.0f - settings.anamorphicAlignmentFactor) / 2.0f;
    u.y = std::clamp(u.y, -limit, limit);
    const float theta = directionAngle(u) - pi;
    return [q, theta](glm::vec2 offset) {
        // The two scales add up to 2, so what one axis loses the other gains; the turn follows the
        // stretch.
        const glm::vec2 scaled(offset.x * q, offset.y * (2.0f - q));
        return glm::vec2(scaled.x * std::cos(theta) - scaled.y * std::sin(theta),
                         scaled.x * std::sin(theta) + scaled.y * std::cos(theta));
    };
}

// Visits every tap of the rings with its ring number and its offset from the pixel.
void ringWalk(int ringCount, int firstRingPoints, glm::vec2 radiusStep, const Shaping& shape,
              const std::function<void(int ring, glm::vec2 offset)>& visit) {
    glm::vec2 radius = radiusStep;
    int points = firstRingPoints;
    for (int ring = 0; ring < ringCount; ++ring) {
        for (int k = 1; k <= points; ++k) {
            const float angle = static_cast<float>(k) * twoPi / static_cast<float>(points);
            // The shape is applied to the unit circle before the scaling by radius, because radius
            // carries the pixel size and with it the window's aspect ratio.
            visit(ring, shape(glm::vec2(std::cos(angle), std::sin(angle))) * radius);
        }
        // Points grow with the radius to keep the taps about evenly dense: 3 rings from 7 points
        // make 7 + 14 + 21 = 42 taps. Ring 0 already lies one radiusStep out.
        points += firstRingPoints;
        radius += radiusStep;
    }
}

} // namespace

glm::vec4 preBlur(const SampledImage& colour, const SampledImage& coc, glm::vec2 texCoord,
                  const BokehSettings& settings) {
    const DiscStage stage = discStage(settings);
    // Quality 7 gives 5 rings starting with 4 points, and a circle of confusion scaled by 1/7. The
    // lower limits keep at least one ring of 2 points for small qualities.
    const float radiusFactor = 1.0f / static_cast<float>(std::max(stage.rings, 1));
    const int firstRingPoints = std::max(stage.rings - 3, 2);
    const int rings = std::max(stage.rings - 2, 1);

    const glm::vec3 f(colour.sample(texCoord));
    const float r = coc.sample(texCoord).r * radiusFactor;
    const float a = std::abs(r);
    const bool near = r < 0.0f;
    const float blurFactor = near ? settings.nearPlaneMaxBlur : settings.farPlaneMaxBlur;

    // A pixel exactly in focus gets weight 1, since its taps are all multiplied by a = 0 and the
    // division below would be 0 / 0. It returns its own colour.
    glm::vec3 sumColour = a == 0.0f ? f : f * a;
    float sumWeight = a == 0.0f ? 1.0f : a;
    const glm::vec2 radiusStep = settings.pixelSize * (near ? stage.nearBlurPixels : stage.farBlurPixels) * a /
                                 static_cast<float>((rings - 1) + (rings == 1 ? 1 : 0));
    // Keeps the sign of r: for a near pixel the distances are zero or negative, so sampleWeight
    // gives its taps at least 0.5.
    const float distancePerRing = r * blurFactor / static_cast<float>(rings);
    ringWalk(rings, firstRingPoints, radiusStep, unshaped, [&](int ring, glm::vec2 offset) {
        const glm::vec2 tap = texCoord + offset;
        const float s = coc.sample(tap).r * radiusFactor;
        // Taps in focus count for near pixels but not for far ones, which keeps sharp colours out
        // of the far plane.
        const float sameKind = (near ? s <= 0.0f : s > 0.0f) ? 1.0f : 0.0f;
        const float w =
            sampleWeight(std::abs(s) * blurFactor, distancePerRing * static_cast<float>(ring)) * sameKind * a;
        sumColour += glm::vec3(colour.sample(tap)) * w;
        sumWeight += w;
    });
    const glm::vec3 result = sumColour / sumWeight;
    return {result, luma(result)};
}

glm::vec4 bokehBlur(const SampledImage& coc, const SampledImage& preBlurred, glm::vec2 texCoord,
                    const BokehSettings& settings) {
    const DiscStage stage = discStage(settings);
    const glm::vec4 f = preBlurred.sample(texCoord);
    const float r = coc.sample(texCoord).r;
    // Near pixels, and all pixels when the far blur is 0, pass through unchanged.
    if (r < 0.0f || stage.farBlurPixels <= 0.0f) {
        return f;
    }
    // Runs from 0.8 at factor 0 to -0.2 at factor 1; the default 0.5 gives 0.3. The lower it is,
    // the more the outer rings outweigh the inner ones.
    const float busyBias = saturate(1.0f - settings.bokehBusyFactor) - 0.2f;
    const glm::vec3 own = glm::vec3(f) * r * busyBias;
    glm::vec3 sumColour = own;
    float sumWeight = busyBias;
    glm::vec3 accentuatedSum = accentuate(own);
    const float rings = static_cast<float>(stage.rings);
    const glm::vec2 radiusStep = settings.pixelSize * stage.farBlurPixels * r / rings;
    const float distancePerRing = r * settings.farPlaneMaxBlur / rings;
    const float threshold = 1.0f - settings.highlightThresholdFarPlane;
    float largestLuma = luma(accentuatedSum) * r * threshold;
    ringWalk(stage.rings, 7, radiusStep, anamorphic(texCoord, settings), [&](int ring, glm::vec2 offset) {
        const float ringWeight = glm::mix(static_cast<float>(ring) / rings, 1.0f, busyBias);
        const glm::vec2 tap = texCoord + offset;
        const float s = coc.sample(tap).r;
        const glm::vec3 c(preBlurred.sample(tap));
        // A near tap is dropped, and a far tap counts as far as its own blur reaches back over the
        // ring's distance.
        const float w = (s >= 0.0f ? 1.0f : 0.0f) * ringWeight *
                        sampleWeight(s * settings.farPlaneMaxBlur, distancePerRing * static_cast<float>(ring));
        sumColour += c * w;
        sumWeight += w;
        const glm::vec3 accentuated = s >= 0.0f ? accentuate(c) : c;
        accentuatedSum += accentuated * w;
        if (s > 0.0f) {
            largestLuma = std::max(largestLuma, saturate(luma(accentuated) * s * threshold));
        }
    });
    return {highlight(sumColour / sumWeight, largestLuma, accentuatedSum / sumWeight, settings.highlightGainFarPlane),
            f.a};
}

float nearPlaneAlpha(float blurred, float unblurred, float nearPlaneMaxBlur) {
    // A blurred value above 0.1 counts double unless the pixel itself is far. With a maximum blur
    // of 1, 0.2 gives 1.4 * 0.4 = 0.56 over a sharp pixel and 0.28 over a far one.
    const float k = blurred > 0.1f ? (unblurred <= 0.0f ? 2.0f : 1.0f) * blurred : std::max(blurred, -unblurred);
    return saturate((std::min(2.5f, nearPlaneMaxBlur) + 0.4f) * k);
}

glm::vec4 nearBokehBlur(const SampledImage& cocBlur, const SampledImage& farBlurred, glm::vec2 texCoord,
                        const BokehSettings& settings, DebugSwitches switches) {
    const DiscStage stage = discStage(settings);
    const glm::vec4 f = farBlurred.sample(texCoord);
    const glm::vec4 coc = cocBlur.sample(texCoord);
    const float blurred = coc.r;
    const float unblurred = coc.g;
    if (blurred <= 0.0f) {
        // Alpha 0 makes combiner leave this pixel to the layers below.
        return {glm::vec3(f), 0.0f};
    }
    // One ring more than the quality asks for, while the step divides by rings - 1, so the last
    // ring lies one step beyond the nominal radius.
    const int rings = std::max(stage.rings, 1) + 1;
    const float busyBias = saturate(1.0f - settings.bokehBusyFactor);
    const glm::vec3 own = glm::vec3(f) * blurred * busyBias;
    glm::vec3 sumColour = own;
    float sumWeight = busyBias;
    glm::vec3 accentuatedSum = accentuate(own);
    const glm::vec2 radiusStep = settings.pixelSize * (stage.nearBlurPixels * blurred / static_cast<float>(rings - 1));
    const float threshold = 1.0f - settings.highlightThresholdNearPlane;
    float largestLuma = luma(accentuatedSum) * (-unblurred) * threshold;
    ringWalk(rings, 7, radiusStep, anamorphic(texCoord, settings), [&](int ring, glm::vec2 offset) {
        // No tap is rejected by its circle of confusion, unlike in bokehBlur; the weight depends
        // on the ring alone. At the default busy factor ring 0 weighs 0.5 and ring 4 of 8 weighs
        // 0.75.
        const float w = glm::mix(static_cast<float>(ring) / static_cast<float>(rings), 1.0f, smoothstep01(busyBias));
        const glm::vec2 tap = texCoord + offset;
        const glm::vec3 c(farBlurred.sample(tap));
        const float tapBlurred = cocBlur.sample(tap).r;
        sumColour += c * w;
        sumWeight += w;
        accentuatedSum += accentuate(c) * w;
        largestLuma = std::max(largestLuma, luma(accentuate(c)) * saturate(tapBlurred) * threshold);
    });
    const float alpha = nearPlaneAlpha(blurred, unblurred, settings.nearPlaneMaxBlur);
    glm::vec4 result(sumColour / sumWeight, alpha);
    if (switches.showNearPlaneAlpha) {
        // Set before the highlight step, so the grey view stays exact only with a near gain of 0.
        result = glm::vec4(alpha, alpha, alpha, 1.0f);
    }
    result = glm::vec4(
        highlight(glm::vec3(result), largestLuma, accentuatedSum / sumWeight, settings.highlightGainNearPlane),
        result.a);
    if (switches.showNearPlaneBlurred) {
        result.a = 1.0f;
    }
    return result;
}

glm::vec4 tentFilter(const SampledImage& farBlurred, glm::vec2 texCoord, glm::vec2 pixelSize) {
    glm::vec4 sum(0.0f);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // 4 at the centre, 2 beside it, 1 at the corners.
            const float weight = static_cast<float>((dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1));
            sum += farBlurred.sample(texCoord + glm::vec2(dx, dy) * pixelSize) * weight;
        }
    }
    // The weights sum to 4 + 4 * 2 + 4 * 1 = 16, so an even area keeps its value.
    return sum / 16.0f;
}

glm::vec4 combiner(const SampledImage& sharp, const SampledImage& coc, const SampledImage& nearLayer,
                   const SampledImage& farLayer, glm::vec2 texCoord, const BokehSettings& settings,
                   DebugSwitches switches) {
    const glm::vec4 o = sharp.sample(texCoord);
    const glm::vec4 far = farLayer.sample(texCoord);
    const glm::vec4 near = nearLayer.sample(texCoord);
    const float c = coc.sample(texCoord).r * std::min(settings.farPlaneMaxBlur, 1.0f);
    // Fades the far layer in over the first 0.1: 0.05 gives an even mix. A near pixel has a
    // negative c and gets no far layer.
    const float farBlend = c > 0.1f ? 1.0f : smoothstep01(c / 0.1f);
    glm::vec4 result = glm::mix(o, far, farBlend);
    if (settings.nearPlaneMaxBlur != 0.0f) {
        // The near layer goes on last, over both sharp and far pixels, and leaves alpha alone.
        result = glm::vec4(glm::mix(glm::vec3(result), glm::vec3(near), near.a), result.a);
    }
    if (switches.showOnlyFarPlaneBlurred) {
        result = far;
    }
    return {glm::vec3(result), 1.0f};
}

// Values beyond 1 in size look the same as 1, and zero shows black: -0.3 gives red 0.3.
glm::vec4 floatView(float value) {
    return {-std::clamp(value, -1.0f, 0.0f), 0.0f, std::clamp(value, 0.0f, 1.0f), 1.0f};
}

} // namespace korvid::test::dof
