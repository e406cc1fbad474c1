#pragma once

#include "CinematicDoFFixture.h"
#include "CinematicDoFReference.h"
#include "SampledImage.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace korvid::test {

// A 512 x 384 frame of one distance with a focus patch under the sample point at its centre. Red
// holds cones of light 24 pixels apart, each about as wide as the widest blur disc, so that a
// pixel near a cone's top sees other colours on each ring; green is noise, for the small discs;
// blue changes by cone.
inline constexpr int bokehWidth = 512;
inline constexpr int bokehHeight = 384;
inline constexpr int coneSpacing = 24;

inline bool inFocusPatch(int x, int y) {
    return x >= 244 && x < 268 && y >= 180 && y < 204;
}

inline Pixel patternColour(int x, int y) {
    const glm::ivec2 cell(x / coneSpacing, y / coneSpacing);
    const glm::vec2 top = glm::vec2(cell * coneSpacing) + coneSpacing / 2.0f;
    const float light = glm::clamp(1.0f - glm::distance(glm::vec2(x, y), top) / 9.0f, 0.0f, 1.0f);
    const float cellBlue = static_cast<float>((cell.x * 37 + cell.y * 91) % 160 + 40);
    return Pixel(static_cast<std::uint8_t>(30.0f + 225.0f * light),
                 static_cast<std::uint8_t>((x * 197 + y * 31 + 80) % 200 + 30), static_cast<std::uint8_t>(cellBlue),
                 255);
}

inline Scene patternScene(const std::function<float(int x, int y)>& distance) {
    Scene scene = makeScene(bokehWidth, bokehHeight, distance);
    for (int y = 0; y < bokehHeight; ++y) {
        for (int x = 0; x < bokehWidth; ++x) {
            scene.colours[static_cast<std::size_t>(y) * bokehWidth + x] = patternColour(x, y);
        }
    }
    return scene;
}

// The bokeh passes' buffers after one frame of the effect, each at the level its readers sample.
class BokehFixture : public CinematicDoFFixture {
protected:
    void TearDown() override {
        // The clip convention of a reverse-Z frame stays with the test program's one context.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        CinematicDoFFixture::TearDown();
    }

    // The frame as the simulator leaves it after its 3D phase: a reverse-Z frame keeps its clip
    // convention into the window phase.
    void setBokehScene(const Scene& scene, DepthConvention convention) {
        setScene(scene, convention);
        glClipControl(GL_LOWER_LEFT, convention.reverseZ ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
        settings.pixelSize = glm::vec2(1.0f / static_cast<float>(scene.width), 1.0f / static_cast<float>(scene.height));
    }

    // The effect focused on its sample point, with the long lens and the settings pushed.
    std::shared_ptr<ProbedCinematicDoF> makeBokehEffect() {
        auto effect = makeFocusedEffect();
        useWideOpenLens(*effect);
        set(*effect, "uBlurQuality", settings.blurQuality);
        set(*effect, "uNearPlaneMaxBlur", settings.nearPlaneMaxBlur);
        set(*effect, "uFarPlaneMaxBlur", settings.farPlaneMaxBlur);
        set(*effect, "uBokehBusyFactor", settings.bokehBusyFactor);
        set(*effect, "uHighlightAnamorphicFactor", settings.anamorphicFactor);
        set(*effect, "uHighlightAnamorphicSpreadFactor", settings.anamorphicSpreadFactor);
        set(*effect, "uHighlightAnamorphicAlignmentFactor", settings.anamorphicAlignmentFactor);
        set(*effect, "uHighlightThresholdFarPlane", settings.highlightThresholdFarPlane);
        set(*effect, "uHighlightGainFarPlane", settings.highlightGainFarPlane);
        set(*effect, "uHighlightThresholdNearPlane", settings.highlightThresholdNearPlane);
        set(*effect, "uHighlightGainNearPlane", settings.highlightGainNearPlane);
        return effect;
    }

    static dof::SampledImage imageOf(const FBO& fbo, int channels, int level = 0) {
        static constexpr GLenum formats[] = {GL_RED, GL_RED, GL_RG, GL_RGB, GL_RGBA};
        const int width = std::max(fbo.getWidth() >> level, 1);
        const int height = std::max(fbo.getHeight() >> level, 1);
        std::vector<float> values(static_cast<std::size_t>(width) * height * channels);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(fbo.getColorTextureId(), level, formats[channels], GL_FLOAT,
                          static_cast<GLsizei>(values.size() * sizeof(float)), values.data());
        return {width, height, channels, std::move(values)};
    }

    static dof::SampledImage imageOf(const Picture& frame, int width) {
        std::vector<float> values;
        for (const Pixel& pixel : frame) {
            for (int channel = 0; channel < 4; ++channel) {
                values.push_back(static_cast<float>(pixel[channel]) / 255.0f);
            }
        }
        return {width, static_cast<int>(frame.size()) / width, 4, std::move(values)};
    }

    // Within one 8-bit step per channel, relative above 1 (the highlight step goes beyond it).
    static void expectColourNear(const glm::vec4& actual, const glm::vec4& expected, const std::string& where,
                                 int channels = 4) {
        for (int channel = 0; channel < channels; ++channel) {
            const float tolerance = 1.0f / 255.0f * std::max(1.0f, std::abs(expected[channel]));
            EXPECT_NEAR(actual[channel], expected[channel], tolerance) << where << " channel " << channel;
        }
    }

    dof::BokehSettings settings;
};

} // namespace korvid::test
