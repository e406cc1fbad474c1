#include "DofReference.h"
#include "fixtures/RecordingDrawApi.h"
#include "gfx/fx/EffectFixture.h"

#include "gfx/fx/DepthOfField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvid::test::EffectFixture;
using korvid::test::Picture;
using korvid::test::Pixel;
namespace dof = korvid::test::dof;

// Distance in metres of a window pixel.
using DistanceField = std::function<float(int x, int y)>;

struct DepthConvention {
    const char* name;
    bool reverseFloatZ;
    bool flippedY;
};

constexpr DepthConvention kConventions[] = {
    {"Standard", false, false},
    {"ReverseZ", true, false},
    {"FlippedY", false, true},
    {"ReverseZFlippedY", true, true},
};

// A frame with a depth copy of our own, in either depth convention.
class DepthOfFieldFixture : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        effect = std::make_shared<gfx::fx::DepthOfField>();
    }

    void setConvention(const DepthConvention& convention) {
        settings.reverseFloatZ = convention.reverseFloatZ;
        settings.depthFlippedY = convention.flippedY;
        settings.camNear = convention.reverseFloatZ ? 0.125f : 0.1f;
        settings.camFar = convention.reverseFloatZ ? std::numeric_limits<float>::infinity() : 20000.0f;
    }

    // Depth values of the distances, stored as the simulator leaves them: flipped, when it flips Y.
    void setDepth(int width, int height, const DistanceField& distance) {
        depth = {width, height, std::vector<float>(static_cast<std::size_t>(width) * height)};
        for (int y = 0; y < height; ++y) {
            const int row = settings.depthFlippedY ? height - 1 - y : y;
            for (int x = 0; x < width; ++x) {
                depth.values[static_cast<std::size_t>(row) * width + x] =
                    dof::depthOf(distance(x, y), settings.camNear, settings.camFar, settings.reverseFloatZ);
            }
        }
        FBO::SyncFboDimension(objects.depthCopy, {false, true, true, GL_RGB8, GL_DEPTH_COMPONENT32F, 0}, width, height);
        glBindTexture(GL_TEXTURE_2D, objects.depthCopy->getDepthTextureId());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.values.data());
        objects.reverseFloatZ = settings.reverseFloatZ;
        objects.reverseY = settings.depthFlippedY;
        frame.nearClip = settings.camNear;
        frame.farClip = settings.camFar;
        frame.ndcNearClip = settings.reverseFloatZ ? 1.0f : -1.0f;
    }

    // Manual focus, no sampling: the settings' distances go to the effect.
    void useManualFocus() {
        *effect->getModePtr() = gfx::fx::DepthOfField::cManualMode;
        effect->getVars().at(gfx::fx::DepthOfField::cFocusDist).value = settings.focusDist;
        *effect->getNearBlurDistPtr() = settings.nearBlurDist;
        *effect->getFarBlurDistPtr() = settings.farBlurDist;
        *effect->getBlurStrengthPtr() = settings.blurClamp;
        *effect->getColorPopPtr() = settings.colorPop;
        *effect->getColorPopStrengthPtr() = settings.colorPopStrength;
        *effect->getVisualizeDepthPtr() = settings.visualizeDepth;
    }

    float focusDist() { return effect->getFocusDist(); }

    // The formula's distance at the depth value the copy holds for a window pixel.
    float distanceAtWindowPixel(int x, int y) const {
        const int row = settings.depthFlippedY ? depth.height - 1 - y : y;
        return dof::distanceAt(depth.values[static_cast<std::size_t>(row) * depth.width + x], settings.camNear,
                               settings.camFar, settings.reverseFloatZ);
    }

    void expectReference(const Picture& actual, const Picture& input, int width, int height, int tolerance) {
        std::vector<glm::vec3> colours;
        for (const Pixel& pixel : input) {
            colours.push_back(korvid::test::toColour(pixel));
        }
        const dof::Picture picture(width, height, colours);
        korvid::test::expectPictureAt(
            actual, input, width,
            [&](const glm::vec3&, const glm::vec2& coord) {
                const glm::vec3 colour = dof::shade(picture, depth, coord, settings);
                EXPECT_TRUE(std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b));
                return colour;
            },
            tolerance);
    }

    std::shared_ptr<gfx::fx::DepthOfField> effect;
    dof::Settings settings;
    dof::DepthPicture depth;
};

// 8 x 8 blocks of scattered colours, so every blur radius mixes different colours.
Picture blocks(int width, int height) {
    Picture pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned block = static_cast<unsigned>((y / 8) * 31 + (x / 8) * 17);
            const unsigned hash = block * 2654435761u;
            pixels.emplace_back(hash >> 24, (hash >> 16) & 0xff, (hash >> 8) & 0xff, 255);
        }
    }
    return pixels;
}

class DepthConventionTest : public DepthOfFieldFixture, public ::testing::WithParamInterface<DepthConvention> {};

// Every distance band of the blur formula in one picture: nearer than the near distance, between
// it and the focus, the focus, towards the far distance and beyond; the upper half twice as far
// as the lower, so a flipped read shows. A blur strength below 1 clamps the full-blur bands.
TEST_P(DepthConventionTest, TheDepthViewShowsTheBlurOfEveryDistance) {
    setConvention(GetParam());
    settings.focusDist = 5.0f;
    settings.nearBlurDist = 2.0f;
    settings.farBlurDist = 20.0f;
    settings.blurClamp = 0.8f;
    settings.visualizeDepth = true;
    constexpr int width = 64;
    constexpr int height = 16;
    setDepth(width, height,
             [](int x, int y) { return 0.5f * std::pow(1.1f, static_cast<float>(x)) * (y < 8 ? 1 : 2); });
    const Picture input = blocks(width, height);
    setInput(width, height, input);
    useManualFocus();
    expectReference(run(*effect), input, width, height, 1);
}

TEST_P(DepthConventionTest, APickedPointFocusesAtItsDepth) {
    setConvention(GetParam());
    constexpr int width = 64;
    constexpr int height = 32;
    setDepth(width, height, [](int x, int y) { return 1.0f + 0.25f * x + 10.0f * y; });
    setInput(width, height, blocks(width, height));
    useManualFocus();
    *effect->getSampleFocusDistancePtr() = true;
    for (auto [x, y] : {std::pair{5, 7}, {63, 1}, {1, 31}, {32, 16}, {9, 0}}) {
        effect->setFocusDistSampleByWinCoord(x, y);
        run(*effect);
        // A flipped copy is read at the mirrored edge of the pixel, which is the row below it.
        const int row = GetParam().flippedY ? std::max(y - 1, 0) : y;
        EXPECT_NEAR(focusDist(), distanceAtWindowPixel(x, row), 1e-6f * focusDist()) << "pick " << x << ", " << y;
        const glm::vec2 ndc = *effect->getFocusDistSampleCoordNDCPtr();
        EXPECT_FLOAT_EQ(ndc.x, 2.0f * x / width - 1.0f);
        EXPECT_FLOAT_EQ(ndc.y, 2.0f * y / height - 1.0f);
    }
}

// The sliders reach -1 and 1, and 1 is one pixel past the copy; a typed value may be anything.
TEST_P(DepthConventionTest, ASamplePointAtOrPastTheEdgeReadsTheEdgePixel) {
    setConvention(GetParam());
    constexpr int width = 16;
    constexpr int height = 8;
    setDepth(width, height, [](int x, int y) { return 1.0f + x + 20.0f * y; });
    setInput(width, height, blocks(width, height));
    useManualFocus();
    *effect->getSampleFocusDistancePtr() = true;
    const bool flipped = GetParam().flippedY;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct EdgeCase {
        glm::vec2 ndc;
        int x, y;
    };
    // NaN reads the copy's first pixel, which a flipped copy holds for the top row.
    for (const EdgeCase& edge :
         {EdgeCase{{1.0f, 1.0f}, width - 1, height - 1}, EdgeCase{{-1.0f, -1.0f}, 0, 0},
          EdgeCase{{7.0f, -3.0f}, width - 1, 0}, EdgeCase{{nan, nan}, 0, flipped ? height - 1 : 0}}) {
        *effect->getFocusDistSampleCoordNDCPtr() = edge.ndc;
        run(*effect);
        EXPECT_NEAR(focusDist(), distanceAtWindowPixel(edge.x, edge.y), 1e-6f * focusDist())
            << "ndc " << edge.ndc.x << ", " << edge.ndc.y;
    }
}

INSTANTIATE_TEST_SUITE_P(DepthOfField, DepthConventionTest, ::testing::ValuesIn(kConventions),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr float kInf = std::numeric_limits<float>::infinity();

struct BlurCase {
    const char* name;
    DepthConvention convention;
    float focusDist, nearBlurDist, farBlurDist;
    DistanceField distance;
    bool colorPop = false;
    float colorPopStrength = 1.0f;
};

const BlurCase kBlurCases[] = {
    {"InFocusStaysSharp", {"", false, false}, 5.0f, 1.0f, 20.0f, [](int, int) { return 5.0f; }},
    {"FullFarBlur", {"", false, false}, 5.0f, 1.0f, 20.0f, [](int, int) { return 50.0f; }},
    {"FullNearBlur", {"", true, false}, 5.0f, 1.0f, 20.0f, [](int, int) { return 0.5f; }},
    {"PartialFarBlur", {"", true, false}, 5.0f, 1.0f, 20.0f, [](int, int) { return 12.0f; }},
    {"PartialNearBlur", {"", false, false}, 5.0f, 1.0f, 20.0f, [](int, int) { return 2.0f; }},
    // A sharp lower half before a blurred upper half: the sharp taps must not bleed upward.
    {"SharpBelowBlurred", {"", false, false}, 5.0f, 1.0f, 20.0f, [](int, int y) { return y < 64 ? 5.0f : 80.0f; }},
    {"SharpBelowBlurredFlipped", {"", true, true}, 5.0f, 1.0f, 20.0f, [](int, int y) { return y < 64 ? 5.0f : 80.0f; }},
    {"ColorPop", {"", false, false}, 5.0f, 1.0f, 20.0f, [](int x, int) { return x < 64 ? 3.0f : 9.0f; }, true, 1.5f},
    // The far distance at the focus: without a floor under the divisor the focus itself is 0 / 0.
    // Reverse Z with a power-of-two near clip gives the focus distance exactly.
    {"FarDistanceAtTheFocus", {"", true, false}, 4.0f, 1.0f, 4.0f, [](int, int) { return 4.0f; }},
    // A focus dragged past the far distance: the floor makes everything behind it fully blurred
    // instead of turning the blur's sign.
    {"FarDistanceNearerThanTheFocus", {"", false, false}, 10.0f, 1.0f, 8.0f, [](int, int) { return 20.0f; }},
    // Infinite distances: the sky with reverse Z (the far plane without), a far distance at the
    // hyperfocal limit and a focus sampled on the sky, each of which made an inf / inf blur.
    {"SkyAtTheHyperfocalLimit", {"", true, false}, 5.0f, 1.0f, kInf, [](int, int y) { return y < 64 ? 12.0f : kInf; }},
    {"FarPlaneAtTheHyperfocalLimit",
     {"", false, false},
     5.0f,
     1.0f,
     kInf,
     [](int, int y) { return y < 64 ? 12.0f : 20000.0f; }},
    {"SkyBehindAFiniteFarDistance",
     {"", true, true},
     5.0f,
     1.0f,
     20.0f,
     [](int, int y) { return y < 64 ? 5.0f : kInf; }},
    {"FocusOnTheSky", {"", true, false}, kInf, 1.0f, kInf, [](int, int y) { return y < 64 ? 3.0f : kInf; }},
    {"FocusOnTheSkyFlipped", {"", true, true}, kInf, 1.0f, 20.0f, [](int, int y) { return y < 64 ? 3.0f : kInf; }},
    {"FocusAtInfinityStandardDepth",
     {"", false, false},
     kInf,
     1.0f,
     kInf,
     [](int, int y) { return y < 64 ? 3.0f : 20000.0f; }},
};

class BlurTest : public DepthOfFieldFixture, public ::testing::WithParamInterface<BlurCase> {};

// On a plane of one depth, or halves split at an even row, every 2 x 2 pixel block has one radius,
// so the GPU picks the mipmap levels the reference does.
TEST_P(BlurTest, MatchesTheReference) {
    const BlurCase& blurCase = GetParam();
    setConvention(blurCase.convention);
    settings.focusDist = blurCase.focusDist;
    settings.nearBlurDist = blurCase.nearBlurDist;
    settings.farBlurDist = blurCase.farBlurDist;
    settings.colorPop = blurCase.colorPop;
    settings.colorPopStrength = blurCase.colorPopStrength;
    constexpr int size = 128;
    setDepth(size, size, blurCase.distance);
    const Picture input = blocks(size, size);
    setInput(size, size, input);
    useManualFocus();
    expectReference(run(*effect), input, size, size, 3);
}

INSTANTIATE_TEST_SUITE_P(DepthOfField, BlurTest, ::testing::ValuesIn(kBlurCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CameraCase {
    const char* name;
    float sampledFocus;
    float focalLengthMm;
    float aperture;
};

class CameraSimulationTest : public DepthOfFieldFixture, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraSimulationTest, LimitsOfSharpnessFollowTheLens) {
    const CameraCase& camera = GetParam();
    setConvention(kConventions[0]);
    setDepth(8, 8, [&](int, int) { return camera.sampledFocus; });
    setInput(8, 8, blocks(8, 8));
    *effect->getCamFocusLengthMmPtr() = camera.focalLengthMm;
    *effect->getCamAperturePtr() = camera.aperture;
    run(*effect);
    const dof::CameraLimits expected =
        dof::cameraLimits(camera.sampledFocus, camera.focalLengthMm, camera.aperture, 0.03);
    EXPECT_TRUE(*effect->getSampleFocusDistancePtr());
    EXPECT_NEAR(*effect->getHyperfocalDistMPtr(), expected.hyperfocal, 1e-5f * expected.hyperfocal);
    EXPECT_NEAR(focusDist(), expected.focus, 1e-5f * expected.focus);
    EXPECT_NEAR(*effect->getNearBlurDistPtr(), expected.nearBlur, 1e-5f * expected.nearBlur);
    EXPECT_NEAR(*effect->getFarBlurDistPtr(), expected.farBlur, 1e-5f * expected.farBlur);
}

INSTANTIATE_TEST_SUITE_P(DepthOfField, CameraSimulationTest,
                         ::testing::Values(CameraCase{"DefaultLensAtOneMetre", 1.0f, 35.0f, 24.0f},
                                           CameraCase{"LongLensWideOpen", 12.0f, 200.0f, 2.8f},
                                           CameraCase{"WideLensClosed", 0.2f, 24.0f, 64.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DepthOfFieldFixture, TheDefaultLensAtOneMetreHasTheKnownLimits) {
    setConvention(kConventions[1]);
    setDepth(8, 8, [](int, int) { return 1.0f; });
    setInput(8, 8, blocks(8, 8));
    run(*effect);
    EXPECT_NEAR(*effect->getHyperfocalDistMPtr(), 1.7363888f, 1e-6f);
    EXPECT_NEAR(*effect->getNearBlurDistPtr(), 0.6380873f, 1e-6f);
    EXPECT_NEAR(*effect->getFarBlurDistPtr(), 2.3104489f, 1e-6f);
}

// Sharp from half the hyperfocal distance to infinity. With 27 mm at f/10 the far distance's
// denominator comes out just below zero in floats, which must not make it negative.
TEST_F(DepthOfFieldFixture, AFocusBeyondTheHyperfocalDistanceIsLimitedToIt) {
    for (auto [focalLengthMm, aperture] : {std::pair{35.0f, 24.0f}, {27.0f, 10.0f}}) {
        *effect->getCamFocusLengthMmPtr() = focalLengthMm;
        *effect->getCamAperturePtr() = aperture;
        const float hyperfocal = dof::cameraLimits(1.0, focalLengthMm, aperture, 0.03).hyperfocal;
        for (const DepthConvention& convention : {kConventions[0], kConventions[1]}) {
            setConvention(convention);
            setDepth(8, 8, [](int, int) { return 50.0f; });
            setInput(8, 8, blocks(8, 8));
            run(*effect);
            const std::string lens = std::to_string(focalLengthMm) + " mm f/" + std::to_string(aperture);
            EXPECT_NEAR(focusDist(), hyperfocal, 1e-5f * hyperfocal) << lens << " " << convention.name;
            EXPECT_NEAR(*effect->getNearBlurDistPtr(), hyperfocal / 2, 1e-5f * hyperfocal) << lens;
            EXPECT_TRUE(std::isinf(*effect->getFarBlurDistPtr()) && *effect->getFarBlurDistPtr() > 0)
                << lens << ": " << *effect->getFarBlurDistPtr();
        }
    }
    EXPECT_NEAR(dof::cameraLimits(50.0, 35.0, 24.0, 0.03).nearBlur, 0.8681944f, 1e-6f);
}

TEST_F(DepthOfFieldFixture, ManualModeAfterCameraSimulationKeepsSampling) {
    setConvention(kConventions[0]);
    setDepth(8, 8, [](int, int) { return 3.0f; });
    setInput(8, 8, blocks(8, 8));
    run(*effect);
    *effect->getModePtr() = gfx::fx::DepthOfField::cManualMode;
    *effect->getNearBlurDistPtr() = 2.5f;
    setDepth(8, 8, [](int, int) { return 7.0f; });
    run(*effect);
    EXPECT_TRUE(*effect->getSampleFocusDistancePtr());
    EXPECT_NEAR(focusDist(), 7.0f, 1e-4f);
    EXPECT_EQ(*effect->getNearBlurDistPtr(), 2.5f);
}

TEST_F(DepthOfFieldFixture, WithoutADepthCopyTheFrameStaysAsItIs) {
    const Picture input = blocks(16, 16);
    setInput(16, 16, input);
    effect->setFocusDistSampleByWinCoord(3, 4);
    for (const Pixel& pixel : run(*effect)) {
        ASSERT_EQ(pixel, marker);
    }
    EXPECT_EQ(focusDist(), 5.0f);
}

struct CrosshairCase {
    const char* name;
    UniformValue drawCrosshairs;
    bool drawn;
};

class CrosshairTest : public DepthOfFieldFixture, public ::testing::WithParamInterface<CrosshairCase> {};

// A preset may have stored the flag as another alternative; none of them may stop the frame.
TEST_P(CrosshairTest, MarksThePickedPointWhenAskedTo) {
    korvid::test::RecordingDrawApi drawApi;
    params.api = &drawApi.api;
    setConvention(kConventions[0]);
    setDepth(64, 32, [](int, int) { return 5.0f; });
    setInput(64, 32, blocks(64, 32));
    effect->getVars().at(gfx::fx::DepthOfField::cDrawCrosshairs).value = GetParam().drawCrosshairs;
    effect->setFocusDistSampleByWinCoord(20, 12);
    run(*effect);
    // Editing the sample point afterwards leaves the mark where the pick was.
    *effect->getFocusDistSampleCoordNDCPtr() = glm::vec2(0.5f, -0.5f);
    drawApi.commands.clear();
    run(*effect);
    const auto lines = drawApi.ofKind(gfx::api::Type::line);
    if (!GetParam().drawn) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from, glm::vec2(20, 2));
    EXPECT_EQ(lines[0].to, glm::vec2(20, 22));
    EXPECT_EQ(lines[1].from, glm::vec2(10, 12));
    EXPECT_EQ(lines[1].to, glm::vec2(30, 12));
    for (const auto& line : lines) {
        EXPECT_FALSE(line.queued);
        EXPECT_EQ(line.layer, 100u);
        EXPECT_EQ(line.color, glm::vec4(1, 0, 0, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(DepthOfField, CrosshairTest,
                         ::testing::Values(CrosshairCase{"On", true, true}, CrosshairCase{"Off", false, false},
                                           CrosshairCase{"StoredAsInt", 1, true},
                                           CrosshairCase{"StoredAsZeroDouble", 0.0, false},
                                           CrosshairCase{"StoredAsVector", glm::vec2(1.0f), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
