/*
 * Checks the first half of the depth of field chain against the CPU formulas in the dof namespace:
 * the smoothed focus distance, the circle of confusion made from it, and the spread of the near
 * plane's circle of confusion into its surroundings. The tests set a scene, draw one or more
 * frames and read the float buffers back. Later stages are judged from the values the GPU stored
 * for the earlier ones, so that the rounding of one stage is not charged to the next. Some tests
 * run under each depth convention, to show that the results do not depend on how depth is stored.
 */
#include "CinematicDoFFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using korvid::test::CinematicDoFFixture;
using korvid::test::DepthConvention;
using korvid::test::depthConventions;
using korvid::test::focusDistance;
using korvid::test::makeScene;
using korvid::test::Picture;
using korvid::test::regionScene;
using korvid::test::Scene;
namespace dof = korvid::test::dof;

// A value from a 16-bit float buffer against its reference: half precision, relative.
void expectHalfNear(float actual, float expected, const std::string& where) {
    // The tolerance is absolute up to 1 and relative above it: 0.002 for an expected 0.5, but 0.02
    // for an expected 10. Rounding to half precision costs at most about 0.0005 of a value, so
    // this leaves roughly four times that.
    EXPECT_NEAR(actual, expected, 2e-3f * std::max(1.0f, std::abs(expected))) << where;
}

class FocusTest : public CinematicDoFFixture, public ::testing::WithParamInterface<DepthConvention> {};

// The reference starts from 0, so the test also relies on a new effect having an empty focus
// history.
TEST_P(FocusTest, MovesTowardTheSampledDepthByTheSpeedEachFrame) {
    setScene(regionScene(), GetParam());
    auto effect = makeEffect();
    set(*effect, "uAutoFocusSpeed", 0.25f);
    const float requested = linearDepthAt(regionScene(), 64, 48, dof::focusLimit);
    float previous = 0.0f;
    for (int frameNumber = 1; frameNumber <= 12; ++frameNumber) {
        run(*effect);
        // From the value the buffer kept, so the rounding of one frame does not add up.
        expectHalfNear(focusOf(*effect), dof::smoothedFocus(previous, requested, 0.25f),
                       "frame " + std::to_string(frameNumber));
        previous = focusOf(*effect);
        // Exact equality holds because the history must be a plain copy of the focus; a difference
        // here would feed into the next frame's smoothing.
        EXPECT_EQ(readFloats(*effect->prevFocusFbo, 1)[0], previous);
    }
    // Each frame leaves 0.75 of the remaining distance, so after 12 frames about 0.032 is left
    // (0.75 to the 12th power). The focus then stands near 0.968 of the request: above the 0.95
    // bound, and still short of the goal.
    EXPECT_LT(previous, requested);
    EXPECT_GT(previous, 0.95f * requested);
}

TEST_P(FocusTest, SpeedOneJumpsAndTheSkyIsHeldAtTheFocusLimit) {
    setScene(regionScene(), GetParam());
    auto effect = makeFocusedEffect();
    run(*effect);
    expectHalfNear(focusOf(*effect), dof::half(linearDepthAt(regionScene(), 64, 48, dof::focusLimit)), "centre");
    set(*effect, "uFocusSampleCoord", glm::vec2(0.95f, 0.5f));
    run(*effect);
    // The comparison can be exact: half floats between 8192 and 16384 are 8 apart, and 10000 is a
    // multiple of 8.
    EXPECT_EQ(focusOf(*effect), dof::focusLimit);
}

INSTANTIATE_TEST_SUITE_P(Conventions, FocusTest, ::testing::ValuesIn(depthConventions),
                         [](const auto& info) { return std::string(info.param.name); });

using FocusRecoveryTest = CinematicDoFFixture;

// Smoothing adds a share of the difference to the previous value, so a NaN in the history would
// survive every later frame unless the shader drops it. The history is overwritten directly,
// before the first run reads it.
TEST_F(FocusRecoveryTest, AFocusThatIsNotANumberIsReplacedByTheRequestedOne) {
    setScene(regionScene());
    auto effect = makeEffect();
    const std::array<GLfloat, 4> notANumber{NAN, NAN, NAN, NAN};
    glClearNamedFramebufferfv(effect->prevFocusFbo->getId(), GL_COLOR, 0, notANumber.data());
    run(*effect);
    // The whole requested distance is expected after a single frame, with no smoothing, although
    // this effect was not made with makeFocusedEffect.
    expectHalfNear(focusOf(*effect), dof::half(linearDepthAt(regionScene(), 64, 48, dof::focusLimit)), "after NaN");
}

// The focal length and f-number are set in the automatic cases too, where the result must follow
// the table instead of them.
struct LensCase {
    const char* name;
    float focus;
    bool automatic;
    float focalLength;
    float fNumber;
};

// A depth ramp from 0.2 m to 5 km over the rows, with the focus read from a block at the centre.
Scene rampScene(float focus) {
    return makeScene(64, 48, [focus](int x, int y) {
        // The block is 5 by 5 pixels (x 30 to 34, y 22 to 26), so a sample at the centre still
        // reads the plain focus distance if it is filtered or lands one pixel off.
        if (std::abs(x - 32) <= 2 && std::abs(y - 24) <= 2) {
            return focus;
        }
        // The exponent runs from about 0.01 in the first row to 0.99 in the last, which spaces the
        // rows evenly in ratio and gives near distances as many rows as far ones. The factor in x
        // adds up to a tenth, so the pixels of a row differ as well.
        return 0.2f * std::pow(25000.0f, (y + 0.5f) / 48.0f) * (1.0f + x / 640.0f);
    });
}

class LensTest : public CinematicDoFFixture, public ::testing::WithParamInterface<LensCase> {};

TEST_P(LensTest, CircleOfConfusionFollowsTheLensOfTheFocusDistance) {
    const LensCase& lens = GetParam();
    const Scene scene = rampScene(lens.focus);
    setScene(scene);
    auto effect = makeFocusedEffect();
    set(*effect, "uAutoLensControl", lens.automatic);
    set(*effect, "uFocalLength", lens.focalLength);
    set(*effect, "uFNumber", lens.fNumber);
    run(*effect);
    // The reference below uses the focus the GPU stored, not the one asked for, because the shader
    // computes with the rounded value.
    const float focus = focusOf(*effect);
    expectHalfNear(focus, dof::half(linearDepthAt(scene, 32, 24, dof::focusLimit)), "focus");
    const dof::Lens used = lens.automatic ? dof::automaticLens(focus) : dof::Lens{lens.focalLength, lens.fNumber};
    const std::vector<float> coc = readFloats(*effect->cocFbo, 1);
    int unclamped = 0;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const float expected = dof::circleOfConfusion(linearDepthAt(scene, x, y, dof::cocDepthLimit), focus, used);
            const float actual = coc[static_cast<std::size_t>(y) * scene.width + x];
            ASSERT_TRUE(std::isfinite(actual));
            expectHalfNear(actual, expected, "pixel " + std::to_string(x) + ", " + std::to_string(y));
            // Values near 0 or clamped to 1 would agree under almost any lens, so the pixels in
            // between are counted as the ones that really test the formula.
            unclamped += std::abs(expected) > 0.01f && std::abs(expected) < 0.99f ? 1 : 0;
        }
    }
    // Two cases are exempt because a divisor falls to its floor of 1e-6 and nearly everything
    // clamps to 1: an f-number of 0, and a sky focus held at 10000 with a focal length of 10,
    // where 10000 / 1000 - 10 is 0.
    if (lens.fNumber > 0.0f && std::isfinite(lens.focus)) {
        EXPECT_GT(unclamped, 20) << "the ramp should show the lens in unclamped values";
    }
}

// The automatic cases take one focus from each branch of the lens table above zero. At 0.3, for
// example, the focal length is 350 - 250 * 0.6 = 200, while at 5 a manual 35 must stay 35 instead
// of becoming 77.78.
INSTANTIATE_TEST_SUITE_P(
    Lenses, LensTest,
    ::testing::Values(LensCase{"AutoVeryNear", 0.3f, true, 100.0f, 2.8f},
                      LensCase{"AutoMacro", 0.75f, true, 100.0f, 2.8f}, LensCase{"AutoFive", 5.0f, true, 100.0f, 2.8f},
                      LensCase{"AutoFifty", 50.0f, true, 100.0f, 2.8f},
                      LensCase{"AutoBeyondAKilometre", 2000.0f, true, 100.0f, 2.8f},
                      LensCase{"ManualIgnoresTheFocus", 5.0f, false, 35.0f, 1.4f},
                      LensCase{"ManualFNumberZeroStaysFinite", 5.0f, false, 100.0f, 0.0f},
                      LensCase{"ManualFocusAtAThousandFocalLengths", dof::sky, false, 10.0f, 2.8f}),
    [](const auto& info) { return std::string(info.param.name); });

// The lens table's corners, written out by hand, anchor the CPU reference itself.
TEST(AutomaticLensTest, GivesTheTableValuesAtItsKnownPoints) {
    // At 5 the table is 4/9 of the way from 1 to 10: 100 - 50 * 4/9 = 77.78, and 2.8 + 21.2 * 4/9
    // = 12.22.
    EXPECT_NEAR(dof::automaticLens(5.0f).focalLength, 77.78f, 0.01f);
    EXPECT_NEAR(dof::automaticLens(5.0f).fNumber, 12.22f, 0.01f);
    EXPECT_EQ(dof::automaticLens(2000.0f).focalLength, 24.0f);
    EXPECT_EQ(dof::automaticLens(2000.0f).fNumber, 400.0f);
    // Halfway to 0.5, so 350 - 250 * 0.5 = 225.
    EXPECT_EQ(dof::automaticLens(0.25f).focalLength, 225.0f);
}

class CircleOfConfusionTest : public CinematicDoFFixture, public ::testing::WithParamInterface<DepthConvention> {};

// The debug view of the circle of confusion, read back as pixels: near red, in focus black, far
// and sky blue, each as bright as the reference says.
TEST_P(CircleOfConfusionTest, SignAndSizePerRegionReachTheDebugView) {
    const Scene scene = regionScene();
    setScene(scene, GetParam());
    auto effect = makeFocusedEffect();
    // The picture is read as the debug view, so the debug pass is switched on and
    // PostSmoothing2AndFocusing off before the run.
    effect->setPassActive("CalculateCoC Debug", true);
    effect->setPassActive("PostSmoothing2AndFocusing", false);
    const Picture view = run(*effect);
    const float focus = focusOf(*effect);
    const std::vector<float> coc = readFloats(*effect->cocFbo, 1);
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * scene.width + x;
            const float expected = dof::circleOfConfusion(linearDepthAt(scene, x, y, dof::cocDepthLimit), focus,
                                                          dof::automaticLens(focus));
            const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
            expectHalfNear(coc[index], expected, where);
            const float distance = scene.distanceAt(x, y);
            // The sign is also checked against the scene's own distances, which does not lean on
            // the reference formula. At the focus distance a small remainder from the depth round
            // trip is allowed.
            if (distance < focusDistance) {
                EXPECT_LT(coc[index], 0.0f) << where;
            } else if (distance > focusDistance) {
                EXPECT_GT(coc[index], 0.0f) << where;
            } else {
                EXPECT_NEAR(coc[index], 0.0f, 1e-3f) << where;
            }
            // An expected -0.25 gives red round(63.75) = 64 and blue 0, since the clamp drops the
            // other sign. One step of slack covers 8-bit rounding.
            EXPECT_NEAR(view[index].r, std::round(std::clamp(-expected, 0.0f, 1.0f) * 255.0f), 1.0f) << where;
            EXPECT_EQ(view[index].g, 0) << where;
            EXPECT_NEAR(view[index].b, std::round(std::clamp(expected, 0.0f, 1.0f) * 255.0f), 1.0f) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Conventions, CircleOfConfusionTest, ::testing::ValuesIn(depthConventions),
                         [](const auto& info) { return std::string(info.param.name); });

using CoCSpreadTest = CinematicDoFFixture;

// The tiles' minimum over the circle of confusion the GPU made, by the same neighbourhoods on the
// CPU (edges clamped): two pixels each way along each axis, then tiles of three.
TEST_F(CoCSpreadTest, TileMinimumCarriesTheNearPlaneFivePixelsEachWay) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeFocusedEffect();
    run(*effect);
    const int width = scene.width;
    const int height = scene.height;
    const std::vector<float> coc = readFloats(*effect->cocFbo, 1);
    auto at = [&](const std::vector<float>& values, int x, int y) {
        return values[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    };
    // The pixel itself is left out of its own minimum, as the steps skip 0. The start value of 10
    // lies above any circle of confusion, which is at most 1, so the first sample replaces it.
    auto axisMinimum = [&](const std::vector<float>& values, int dx, int dy) {
        std::vector<float> result(values.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float smallest = 10.0f;
                for (int step : {-2, -1, 1, 2}) {
                    smallest = std::min(smallest, at(values, x + step * dx, y + step * dy));
                }
                result[static_cast<std::size_t>(y) * width + x] = smallest;
            }
        }
        return result;
    };
    const std::vector<float> tile1 = axisMinimum(coc, 1, 0);
    // The second axis works on the result of the first, which turns the two line searches into one
    // over a square neighbourhood.
    const std::vector<float> tile2 = axisMinimum(tile1, 0, 1);
    const std::vector<float> neighbor = readFloats(*effect->cocTileNeighborFbo, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float smallest = 10.0f;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    // A tile offset of 3 plus the 2 pixels already gathered gives the reach of 5.
                    smallest = std::min(smallest, at(tile2, x + 3 * i, y + 3 * j));
                }
            }
            ASSERT_NEAR(neighbor[static_cast<std::size_t>(y) * width + x], smallest, 2e-3f)
                << "pixel " << x << ", " << y;
        }
    }
    const float nearCoC = at(coc, 20, 72);
    // Without a clearly negative value in the block, the reach checks below would prove nothing.
    ASSERT_LT(nearCoC, -0.1f);
    // The block spans x 8..31: its value reaches x 36 and stops before x 37.
    EXPECT_NEAR(at(neighbor, 36, 72), nearCoC, 2e-3f);
    EXPECT_GE(at(neighbor, 37, 72), 0.0f);
    // The same reach upward: row 55 still sees row 60, where the block begins, and row 54 does
    // not.
    EXPECT_NEAR(at(neighbor, 20, 55), nearCoC, 2e-3f);
    EXPECT_GE(at(neighbor, 20, 54), 0.0f);
}

TEST_F(CoCSpreadTest, NearCircleOfConfusionBlursOutwardAndIsZeroWithoutANearPlane) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeFocusedEffect();
    run(*effect);
    const FBO& blurred = *effect->cocBlur2Fbo;
    const std::vector<float> values = readFloats(blurred, 2);
    // Two channels lie side by side, so the doubled index picks the first one, the blurred near
    // value. The lambda reads the copy taken after the first run, not the buffer itself.
    auto nearBlurAt = [&](int x, int y) { return values[2 * (static_cast<std::size_t>(y) * blurred.getWidth() + x)]; };
    // Half-size texels: the block's centre, then outward to the right.
    EXPECT_GT(nearBlurAt(10, 36), 0.1f);
    // The block covers half-size texels 4 to 15, so texel 20 lies outside it and gets its value
    // from the blur alone, while texel 50 is too far away to get any.
    EXPECT_GT(nearBlurAt(20, 36), 0.0f);
    EXPECT_LT(nearBlurAt(20, 36), nearBlurAt(10, 36));
    EXPECT_EQ(nearBlurAt(50, 36), 0.0f);
    EXPECT_EQ(nearBlurAt(10, 5), 0.0f);
    for (std::size_t index = 0; index < values.size(); index += 2) {
        ASSERT_GE(values[index], 0.0f);
        ASSERT_LE(values[index], 1.0f);
    }

    // With the focus on the near block nothing lies nearer; what is left is the rounding of the
    // depth round trip at the focus distance itself, far below one 8-bit step.
    set(*effect, "uFocusSampleCoord", glm::vec2(0.15f, 0.75f));
    // One run is enough on the same effect, because its focus jumps to the new distance instead of
    // easing toward it.
    run(*effect);
    const std::vector<float> noNear = readFloats(*effect->cocBlur2Fbo, 2);
    for (std::size_t index = 0; index < noNear.size(); index += 2) {
        ASSERT_LT(noNear[index], 1e-4f) << "texel " << index / 2;
    }
    const std::vector<float> nearLayer = readFloats(*effect->nearBokehBlurFbo, 4);
    // Starting at 3 in steps of 4 visits the alpha channel, which must be practically zero so that
    // the near layer adds nothing to the frame.
    for (std::size_t index = 3; index < nearLayer.size(); index += 4) {
        ASSERT_LT(nearLayer[index], 1e-3f) << "texel " << index / 4;
    }
}

} // namespace
