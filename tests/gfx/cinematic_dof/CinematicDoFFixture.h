#pragma once

#include "DoFReference.h"
#include "gfx/fx/CinematicDoF.h"
#include "gfx/fx/EffectFixture.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvid::test {

// The effect with its buffers in reach, so tests can read what each pass wrote.
class ProbedCinematicDoF : public gfx::fx::CinematicDoF {
public:
    ProbedCinematicDoF() : CinematicDoF("resources") {}

    using CinematicDoF::bokehBlurFbo;
    using CinematicDoF::cocBlur1Fbo;
    using CinematicDoF::cocBlur2Fbo;
    using CinematicDoF::cocFbo;
    using CinematicDoF::cocTile1Fbo;
    using CinematicDoF::cocTile2Fbo;
    using CinematicDoF::cocTileNeighborFbo;
    using CinematicDoF::combinerFbo;
    using CinematicDoF::focusFbo;
    using CinematicDoF::nearBokehBlurFbo;
    using CinematicDoF::noiseTexture;
    using CinematicDoF::outputFbo;
    using CinematicDoF::pendingFocusSample;
    using CinematicDoF::postSmoothing1Fbo;
    using CinematicDoF::preBlurFbo;
    using CinematicDoF::prevFocusFbo;
    using CinematicDoF::spareFbo;
    using CinematicDoF::tentFilterFbo;

    // Every buffer a pass draws into, the output aside.
    std::vector<std::shared_ptr<FBO>> workingBuffers() const {
        return {focusFbo,           prevFocusFbo,  cocFbo,      cocTile1Fbo,      cocTile2Fbo,
                cocTileNeighborFbo, cocBlur1Fbo,   cocBlur2Fbo, preBlurFbo,       bokehBlurFbo,
                nearBokehBlurFbo,   tentFilterFbo, combinerFbo, postSmoothing1Fbo};
    }

    void setPassActive(const std::string& passName, bool active) {
        for (gfx::fx::Pass& pass : getWindowPasses()) {
            if (pass.name == passName) {
                pass.active = active;
                return;
            }
        }
        ADD_FAILURE() << "no pass " << passName;
    }
};

// The effect's global uniforms, by name.
inline constexpr std::array<const char*, 18> parameterNames{"uAutoFocusSpeed",
                                                            "uFocusSampleCoord",
                                                            "uAutoLensControl",
                                                            "uFocalLength",
                                                            "uFNumber",
                                                            "uFocusDist",
                                                            "uNearPlaneMaxBlur",
                                                            "uFarPlaneMaxBlur",
                                                            "uBlurQuality",
                                                            "uBokehBusyFactor",
                                                            "uHighlightAnamorphicFactor",
                                                            "uHighlightAnamorphicSpreadFactor",
                                                            "uHighlightAnamorphicAlignmentFactor",
                                                            "uHighlightThresholdFarPlane",
                                                            "uHighlightGainFarPlane",
                                                            "uHighlightThresholdNearPlane",
                                                            "uHighlightGainNearPlane",
                                                            "uPostBlurSmoothing"};

struct DepthConvention {
    const char* name;
    bool reverseZ;
    bool flippedY;
};

inline constexpr DepthConvention standardDepth{"Standard", false, false};
inline const std::vector<DepthConvention> depthConventions{
    standardDepth, {"ReverseZ", true, false}, {"FlippedY", false, true}, {"ReverseZFlippedY", true, true}};

// A frame of known distances, in metres per pixel (rows bottom first, the sky infinite).
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<float> distances;
    Picture colours;

    float distanceAt(int x, int y) const { return distances[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixel checker(int x, int y) {
    return ((x / 4) + (y / 4)) % 2 == 0 ? Pixel(200, 120, 60, 255) : Pixel(60, 140, 220, 255);
}

// Regions by a function of the pixel; the colours are a checkerboard, so blur shows.
inline Scene makeScene(int width, int height, const std::function<float(int x, int y)>& distance) {
    Scene scene{width, height, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            scene.distances.push_back(distance(x, y));
            scene.colours.push_back(checker(x, y));
        }
    }
    return scene;
}

// 128 x 96: a near block (2 m) at the left, far ground (50 m) and sky at the right, the rest and
// the screen's centre in focus (5 m).
inline constexpr float nearDistance = 2.0f;
inline constexpr float focusDistance = 5.0f;
inline constexpr float farDistance = 50.0f;

inline bool inNearBlock(int x, int y) {
    return x >= 8 && x < 32 && y >= 60 && y < 84;
}

inline Scene regionScene(int width = 128, int height = 96) {
    return makeScene(width, height, [width](int x, int y) {
        if (inNearBlock(x, y)) {
            return nearDistance;
        }
        if (x >= width * 13 / 16) {
            return dof::sky;
        }
        if (x >= width * 10 / 16) {
            return farDistance;
        }
        return focusDistance;
    });
}

// An effect's frame as the controller's chain gives it, the back buffer both the colour copy and
// the draw target, with a depth copy as the renderer leaves it after the 3D phase.
class CinematicDoFFixture : public EffectFixture {
protected:
    void setScene(const Scene& scene, DepthConvention convention = standardDepth) {
        // The marker goes into a target of its own, not into the back buffer of a scene before.
        destination.reset();
        setInput(scene.width, scene.height, scene.colours);
        destination = objects.colorCopy;
        // Dropping the marker's target unbound it; a frame left with frame buffer 0 bound fails
        // when the context goes at exit.
        destination->bind();
        objects.drawFramebuffer = static_cast<GLint>(destination->getId());
        frame.nearClip = dof::nearClip;
        frame.farClip = convention.reverseZ ? dof::sky : dof::farClip;
        frame.ndcNearClip = convention.reverseZ ? 1.0f : -1.0f;
        objects.reverseFloatZ = convention.reverseZ;
        objects.reverseY = convention.flippedY;
        static const FBO::Params depthParams{false, true, true, GL_RGB8, GL_DEPTH_COMPONENT32F, 0};
        FBO::SyncFboDimension(objects.depthCopy, depthParams, scene.width, scene.height);
        std::vector<float> depths;
        for (int row = 0; row < scene.height; ++row) {
            // A flipped depth buffer holds the top row first.
            const int y = convention.flippedY ? scene.height - 1 - row : row;
            for (int x = 0; x < scene.width; ++x) {
                depths.push_back(dof::depthOf(scene.distanceAt(x, y), convention.reverseZ));
            }
        }
        glTextureSubImage2D(objects.depthCopy->getDepthTextureId(), 0, 0, 0, scene.width, scene.height,
                            GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        depthConvention = convention;
    }

    // The depth-buffer value the shader reads for a pixel, linearised as the CPU reference does.
    float linearDepthAt(const Scene& scene, int x, int y, float limit) const {
        return dof::linearDepth(dof::depthOf(scene.distanceAt(x, y), depthConvention.reverseZ),
                                depthConvention.reverseZ, limit);
    }

    static std::vector<float> readFloats(const FBO& fbo, int channels) {
        static constexpr GLenum formats[] = {GL_RED, GL_RED, GL_RG, GL_RGB, GL_RGBA};
        std::vector<float> values(static_cast<std::size_t>(fbo.getWidth()) * fbo.getHeight() * channels);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(fbo.getColorTextureId(), 0, formats[channels], GL_FLOAT,
                          static_cast<GLsizei>(values.size() * sizeof(float)), values.data());
        return values;
    }

    static float focusOf(ProbedCinematicDoF& effect) { return readFloats(*effect.focusFbo, 1)[0]; }

    std::shared_ptr<ProbedCinematicDoF> makeEffect() { return std::make_shared<ProbedCinematicDoF>(); }

    // A long lens wide open: the far plane's circle of confusion reaches 0.77, the near block's 1.
    static void useWideOpenLens(gfx::fx::Effect& effect) {
        set(effect, "uAutoLensControl", false);
        set(effect, "uFocalLength", 100.0f);
        set(effect, "uFNumber", 2.8f);
    }

    // Focus on the sample point from the first frame on.
    std::shared_ptr<ProbedCinematicDoF> makeFocusedEffect() {
        auto effect = makeEffect();
        set(*effect, "uAutoFocusSpeed", 1.0f);
        return effect;
    }

    DepthConvention depthConvention = standardDepth;
};

inline bool isRed(const Pixel& pixel) {
    return pixel.r > 200 && pixel.g < 40 && pixel.b < 40;
}

} // namespace korvid::test
