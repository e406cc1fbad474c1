#include "BokehFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace {

using korvid::test::bokehHeight;
using korvid::test::bokehWidth;
using korvid::test::DepthConvention;
using korvid::test::depthConventions;
using korvid::test::inFocusPatch;
using korvid::test::Scene;
namespace dof = korvid::test::dof;

// One plane of the frame, with the blur settings that make its passes' constants matter.
struct PlaneCase {
    const char* name;
    float distance;
    float nearPlaneMaxBlur;
    float farPlaneMaxBlur;
    float bokehBusyFactor;
    float blurQuality;
};

const std::array<PlaneCase, 6> planeCases{{
    // Circle of confusion 0.77: a wide far disc, its inner rings weighted least.
    {"FarPlane", 50.0f, 1.0f, 4.0f, 0.7f, 7.0f},
    // Fewer rings: the pre-blur's disc grows to a few pixels, with two points on its first ring.
    {"FarPlaneFiveRings", 50.0f, 1.0f, 4.0f, 0.35f, 5.0f},
    // The far blur scaled below 0.1, where the combiner blends by smoothstep.
    {"SlightlyBlurredFarPlane", 50.0f, 1.0f, 0.1f, 0.35f, 7.0f},
    // Circle of confusion -0.6: a wide near disc, its alpha saturated, its inner rings weighted least.
    {"NearPlane", 2.94f, 4.0f, 2.0f, 0.7f, 7.0f},
    // The same with a small near blur, so that the alpha stays below 1.
    {"FaintNearPlane", 2.94f, 0.3f, 2.0f, 0.35f, 7.0f},
    // Circle of confusion -0.07: below 0.1 the alpha follows the larger of the two near values.
    {"BarelyNearPlane", 4.62f, 1.0f, 2.0f, 0.35f, 7.0f},
}};

// Window pixels on and between the cones' tops, away from the focus patch and the edges; the
// half-size passes are read at the texel that holds each.
std::vector<glm::ivec2> chosenPixels() {
    std::vector<glm::ivec2> pixels;
    for (const int y : {39, 85, 110, 305, 329}) {
        for (const int x : {40, 62, 100, 150, 183, 306, 350, 398, 447}) {
            pixels.emplace_back(x, y);
        }
    }
    return pixels;
}

std::string describe(const char* pass, glm::ivec2 pixel) {
    return std::string(pass) + " at " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y);
}

class BokehReferenceTest : public korvid::test::BokehFixture,
                           public ::testing::WithParamInterface<std::tuple<PlaneCase, DepthConvention>> {
protected:
    void SetUp() override {
        BokehFixture::SetUp();
        const auto& [plane, convention] = GetParam();
        settings.nearPlaneMaxBlur = plane.nearPlaneMaxBlur;
        settings.farPlaneMaxBlur = plane.farPlaneMaxBlur;
        settings.bokehBusyFactor = plane.bokehBusyFactor;
        settings.blurQuality = plane.blurQuality;
        settings.anamorphicFactor = 0.6f;
        settings.anamorphicSpreadFactor = 0.3f;
        settings.anamorphicAlignmentFactor = 0.2f;
        settings.highlightThresholdFarPlane = 0.1f;
        settings.highlightGainFarPlane = 0.8f;
        settings.highlightThresholdNearPlane = 0.2f;
        settings.highlightGainNearPlane = 0.6f;
        const float distance = plane.distance;
        scene = korvid::test::patternScene(
            [distance](int x, int y) { return inFocusPatch(x, y) ? korvid::test::focusDistance : distance; });
        setBokehScene(scene, convention);
        effect = makeBokehEffect();
        // Without the last pass the output buffer keeps the input copy that the pre-blur and the
        // combiner read, at every level.
        effect->setPassActive("PostSmoothing2AndFocusing", false);
        run(*effect);
    }

    Scene scene;
    std::shared_ptr<korvid::test::ProbedCinematicDoF> effect;
};

// The premise first: every chosen pixel has the circle of confusion its depth gives. Then each
// pass against its reference, fed with the buffers the pass read.
TEST_P(BokehReferenceTest, EveryPassMatchesItsReferenceOverAFlatCircleOfConfusion) {
    const dof::SampledImage coc = imageOf(*effect->cocFbo, 1);
    const float expectedCoC = dof::circleOfConfusion(linearDepthAt(scene, 0, 0, dof::cocDepthLimit), focusOf(*effect),
                                                     dof::Lens{100.0f, 2.8f});
    ASSERT_GT(std::abs(expectedCoC), 0.05f);
    for (const glm::ivec2 pixel : chosenPixels()) {
        for (const glm::ivec2 offset : {glm::ivec2(0), glm::ivec2(-12), glm::ivec2(12)}) {
            ASSERT_NEAR(coc.texel(pixel.x + offset.x, pixel.y + offset.y).r, expectedCoC, 2e-3f)
                << describe("CoC", pixel + offset);
        }
    }

    // The half-size passes read the full-size input and circle of confusion at their first level.
    const dof::SampledImage sharp = imageOf(*effect->outputFbo, 4);
    const dof::SampledImage halfSharp = imageOf(*effect->outputFbo, 4, 1);
    const dof::SampledImage halfCoC = imageOf(*effect->cocFbo, 1, 1);
    const dof::SampledImage preBlurred = imageOf(*effect->preBlurFbo, 4);
    const dof::SampledImage cocBlur = imageOf(*effect->cocBlur2Fbo, 2);
    const dof::SampledImage farBlurred = imageOf(*effect->bokehBlurFbo, 4);
    const dof::SampledImage nearLayer = imageOf(*effect->nearBokehBlurFbo, 4);
    const dof::SampledImage farLayer = imageOf(*effect->tentFilterFbo, 4);
    const dof::SampledImage combined = imageOf(*effect->combinerFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels()) {
        const glm::ivec2 texel = pixel / 2;
        const glm::vec2 t = preBlurred.centreOf(texel.x, texel.y);
        expectColourNear(preBlurred.texel(texel.x, texel.y), dof::preBlur(halfSharp, halfCoC, t, settings),
                         describe("PreBlur", pixel));
        expectColourNear(farBlurred.texel(texel.x, texel.y), dof::bokehBlur(halfCoC, preBlurred, t, settings),
                         describe("BokehBlur", pixel));
        expectColourNear(nearLayer.texel(texel.x, texel.y), dof::nearBokehBlur(cocBlur, farBlurred, t, settings),
                         describe("NearBokehBlur", pixel));
        expectColourNear(farLayer.texel(texel.x, texel.y), dof::tentFilter(farBlurred, t, settings.pixelSize),
                         describe("TentFilter", pixel));
        expectColourNear(combined.texel(pixel.x, pixel.y),
                         dof::combiner(sharp, coc, nearLayer, farLayer, combined.centreOf(pixel.x, pixel.y), settings),
                         describe("Combiner", pixel));
    }
}

INSTANTIATE_TEST_SUITE_P(PlanesAndConventions, BokehReferenceTest,
                         ::testing::Combine(::testing::ValuesIn(planeCases),
                                            ::testing::Values(depthConventions[0], depthConventions[1])),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

} // namespace
