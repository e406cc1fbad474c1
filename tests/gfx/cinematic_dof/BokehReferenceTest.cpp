#include "BokehFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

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
};

const std::array<PlaneCase, 4> planeCases{{
    // Circle of confusion 0.77: a wide far disc.
    {"FarPlane", 50.0f, 1.0f, 4.0f},
    // The far blur scaled below 0.1, where the combiner blends by smoothstep.
    {"SlightlyBlurredFarPlane", 50.0f, 1.0f, 0.1f},
    // Circle of confusion -0.6: a wide near disc, its alpha saturated.
    {"NearPlane", 2.94f, 4.0f, 2.0f},
    // The same with a small near blur, so that the alpha stays below 1.
    {"FaintNearPlane", 2.94f, 0.3f, 2.0f},
}};

// Window pixels away from the focus patch and the edges; the half-size passes are read at the
// texel that holds each.
constexpr std::array<glm::ivec2, 5> chosenPixels{{{40, 30}, {200, 40}, {60, 150}, {215, 160}, {90, 100}}};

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
        settings.bokehBusyFactor = 0.35f;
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

    static glm::ivec2 halfSize(glm::ivec2 pixel) { return pixel / 2; }

    Scene scene;
    std::shared_ptr<korvid::test::ProbedCinematicDoF> effect;
};

// The reference's premise: every chosen pixel has the circle of confusion its depth gives.
TEST_P(BokehReferenceTest, CircleOfConfusionIsFlatAndKnown) {
    const float focus = focusOf(*effect);
    const dof::SampledImage coc = imageOf(*effect->cocFbo, 1);
    const float expected =
        dof::circleOfConfusion(linearDepthAt(scene, 0, 0, dof::cocDepthLimit), focus, dof::Lens{100.0f, 2.8f});
    EXPECT_GT(std::abs(expected), 0.5f);
    for (const glm::ivec2 pixel : chosenPixels) {
        for (const glm::ivec2 offset : {glm::ivec2(0), glm::ivec2(-8), glm::ivec2(8)}) {
            const glm::ivec2 at = pixel + offset;
            EXPECT_NEAR(coc.texel(at.x, at.y).r, expected, 2e-3f) << describe("CoC", at);
        }
    }
}

TEST_P(BokehReferenceTest, PreBlurMatchesItsReference) {
    // The half-size pass reads the full-size input and circle of confusion at their first level.
    const dof::SampledImage colour = imageOf(*effect->outputFbo, 4, 1);
    const dof::SampledImage coc = imageOf(*effect->cocFbo, 1, 1);
    const dof::SampledImage output = imageOf(*effect->preBlurFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels) {
        const glm::ivec2 texel = halfSize(pixel);
        expectColourNear(output.texel(texel.x, texel.y),
                         dof::preBlur(colour, coc, output.centreOf(texel.x, texel.y), settings),
                         describe("PreBlur", pixel));
    }
}

TEST_P(BokehReferenceTest, BokehBlurMatchesItsReference) {
    const dof::SampledImage coc = imageOf(*effect->cocFbo, 1, 1);
    const dof::SampledImage preBlurred = imageOf(*effect->preBlurFbo, 4);
    const dof::SampledImage output = imageOf(*effect->bokehBlurFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels) {
        const glm::ivec2 texel = halfSize(pixel);
        expectColourNear(output.texel(texel.x, texel.y),
                         dof::bokehBlur(coc, preBlurred, output.centreOf(texel.x, texel.y), settings),
                         describe("BokehBlur", pixel));
    }
}

TEST_P(BokehReferenceTest, NearBokehBlurMatchesItsReference) {
    const dof::SampledImage cocBlur = imageOf(*effect->cocBlur2Fbo, 2);
    const dof::SampledImage farBlurred = imageOf(*effect->bokehBlurFbo, 4);
    const dof::SampledImage output = imageOf(*effect->nearBokehBlurFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels) {
        const glm::ivec2 texel = halfSize(pixel);
        expectColourNear(output.texel(texel.x, texel.y),
                         dof::nearBokehBlur(cocBlur, farBlurred, output.centreOf(texel.x, texel.y), settings),
                         describe("NearBokehBlur", pixel));
    }
}

TEST_P(BokehReferenceTest, TentFilterMatchesItsReference) {
    const dof::SampledImage farBlurred = imageOf(*effect->bokehBlurFbo, 4);
    const dof::SampledImage output = imageOf(*effect->tentFilterFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels) {
        const glm::ivec2 texel = halfSize(pixel);
        expectColourNear(output.texel(texel.x, texel.y),
                         dof::tentFilter(farBlurred, output.centreOf(texel.x, texel.y), settings.pixelSize),
                         describe("TentFilter", pixel));
    }
}

TEST_P(BokehReferenceTest, CombinerMatchesItsReference) {
    const dof::SampledImage sharp = imageOf(*effect->outputFbo, 4);
    const dof::SampledImage coc = imageOf(*effect->cocFbo, 1);
    const dof::SampledImage nearLayer = imageOf(*effect->nearBokehBlurFbo, 4);
    const dof::SampledImage farLayer = imageOf(*effect->tentFilterFbo, 4);
    const dof::SampledImage output = imageOf(*effect->combinerFbo, 4);
    for (const glm::ivec2 pixel : chosenPixels) {
        expectColourNear(output.texel(pixel.x, pixel.y),
                         dof::combiner(sharp, coc, nearLayer, farLayer, output.centreOf(pixel.x, pixel.y), settings),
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
