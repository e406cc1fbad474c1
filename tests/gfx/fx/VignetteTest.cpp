/*
 * Checks the vignette effect against a multiplier computed on the CPU from the position in the
 * picture. The parameterised test draws a mid-grey picture for each type and compares every
 * pixel's colour with colour times multiplier. Two further tests look at the shape of type 0
 * without the reference: that it is round in pixels, and that slopes beyond the slider behave like
 * its ends.
 */
#include "EffectFixture.h"

#include "gfx/fx/Vignette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using korvid::test::EffectFixture;
using korvid::test::Picture;
using korvid::test::Pixel;

// The instances use designated initialisers, so a field they leave out keeps the default given
// here; initialisers must follow this order.
struct VignetteSettings {
    const char* name;
    int type = 0;
    float ratio = 1.0f;
    float radius = 2.0f;
    float intensity = 0.0f;
    int slope = 2;
    glm::vec2 center{0.5f, 0.5f};
};

// Draws a thin border: s runs from 0 in the middle to 0.5 at the edge and counts only past 0.495.
// With offset 0 and floor 0.25 the inside gives 1 + 0.25 = 1.25, and s = 0.5 gives (1 - 200 *
// 0.005)^4 + 0.25 = 0.25.
float border(float s, float offset, float floorValue) {
    s = std::clamp(s - 0.495f, 0.0f, 1.0f) - offset;
    return std::pow(1.0f - 200.0f * s, 4.0f) + floorValue;
}

// The multiplier of each type, written from the formulas.
float multiplier(const VignetteSettings& settings, const glm::vec2& t, float aspect) {
    // Each part of u is 0 at an edge and 0.25 in the middle; each part of e is the reverse, 0 in
    // the middle and 0.5 at an edge.
    const glm::vec2 u = t - t * t;
    const glm::vec2 e = glm::abs(t - 0.5f);
    switch (settings.type) {
    case 0: {
        // Scaling x by the aspect measures both axes in picture heights, so ratio 1 gives a
        // circle. The radius loses its sign, and the floor keeps radius 0 from dividing by zero.
        const glm::vec2 d = glm::vec2((t.x - settings.center.x) * aspect, (t.y - settings.center.y) * settings.ratio) /
                            std::max(std::abs(settings.radius), 1e-6f);
        const float q = d.x * d.x + d.y * d.y;
        // q is the squared distance, so half the slope as exponent makes the slope the power of
        // the distance. At distance 0.5, slope 2 and intensity 1 this is 1 - 2 * 0.25 = 0.5.
        return 1.0f + std::pow(q, settings.slope * 0.5f) * (-2.0f * settings.intensity);
    }
    case 1:
        return std::clamp((aspect * aspect * settings.ratio * u.x + u.y) * 4.0f, 0.0f, 1.0f);
    case 2:
        // The middle reaches 6.25 before the clamp, so only a band along the edges darkens.
        return std::clamp(u.x * u.y * 100.0f, 0.0f, 1.0f);
    case 3:
        // The sum is 0.5 along every edge, corners included: with e.x = 0.5 the e.y terms cancel.
        // That gives a rectangular border of even strength.
        return border(e.x + e.y - 2.0f * e.x * e.y, 0.0f, 0.25f);
    case 4:
        return border(e.x + e.y - 2.0f * e.x * e.y, 0.0002f, 0.0f);
    case 5:
        return border(e.x * (1.0f - 2.0f * e.y) + e.y, 0.0f, 0.25f);
    case 6:
        // The same as 4 * (u.x + u.y): 0 in a corner, already 1 at the middle of an edge, so only
        // the corners darken.
        return std::clamp(4.0f * (t.x + t.y - t.x * t.x - t.y * t.y), 0.0f, 1.0f);
    default:
        return 1.0f;
    }
}

// Mid-grey in a window 2.5 times wider than high, so a mixed-up aspect or axis shows. The
// multiplier is computed in single precision on both sides and rounded once: tolerance 1.
constexpr int width = 40;
constexpr int height = 16;
constexpr int kVignetteTolerance = 1;

class VignetteTest : public EffectFixture, public ::testing::WithParamInterface<VignetteSettings> {};

TEST_P(VignetteTest, MultipliesMidGreyByTheTypesMultiplier) {
    const VignetteSettings& settings = GetParam();
    const Picture input(width * height, Pixel(128, 128, 128, 180));
    setInput(width, height, input);
    auto effect = std::make_shared<gfx::fx::Vignette>();
    set(*effect, "uType", settings.type);
    set(*effect, "uRatio", settings.ratio);
    set(*effect, "uRadius", settings.radius);
    set(*effect, "uIntensity", settings.intensity);
    set(*effect, "uSlope", settings.slope);
    set(*effect, "uCenter", settings.center);
    // The cast matters: dividing the integers would give 2 in place of 2.5.
    const float aspect = static_cast<float>(width) / height;
    korvid::test::expectPictureAt(
        run(*effect), input, width,
        [&](const glm::vec3& colour, const glm::vec2& t) { return colour * multiplier(settings, t, aspect); },
        kVignetteTolerance, std::nullopt);
}

// X1 moves the centre although its type ignores it, ZeroRadius reaches the floor under the radius,
// and UnknownType must leave the picture unshaded.
INSTANTIATE_TEST_SUITE_P(
    Types, VignetteTest,
    ::testing::Values(VignetteSettings{"Defaults"},
                      VignetteSettings{.name = "OriginalFull", .radius = 1.0f, .intensity = 1.0f},
                      VignetteSettings{.name = "OriginalMoved",
                                       .ratio = 2.0f,
                                       .radius = 0.8f,
                                       .intensity = 0.6f,
                                       .slope = 4,
                                       .center = {0.3f, 0.7f}},
                      VignetteSettings{.name = "NegativeRadius", .radius = -0.8f, .intensity = 0.6f, .slope = 3},
                      VignetteSettings{.name = "ZeroRadius", .radius = 0.0f, .intensity = 0.5f},
                      VignetteSettings{.name = "New", .type = 1, .ratio = 0.5f, .intensity = 1.0f},
                      VignetteSettings{.name = "TvStyle", .type = 2},
                      VignetteSettings{.name = "X1", .type = 3, .center = {0.1f, 0.1f}},
                      VignetteSettings{.name = "X2", .type = 4}, VignetteSettings{.name = "X3", .type = 5},
                      VignetteSettings{.name = "X4", .type = 6}, VignetteSettings{.name = "UnknownType", .type = 9}),
    [](const auto& info) { return std::string(info.param.name); });

using VignetteShapeTest = EffectFixture;

TEST_F(VignetteShapeTest, IsRoundInPixelsAtRatioOne) {
    const Picture input(width * height, Pixel(128, 128, 128, 255));
    setInput(width, height, input);
    auto effect = std::make_shared<gfx::fx::Vignette>();
    set(*effect, "uRadius", 0.5f);
    set(*effect, "uIntensity", 1.0f);
    const Picture output = run(*effect);
    // Pixels (20 +- 4, 8) and (20, 8 +- 4) lie at the same distance in pixels from the centre.
    auto at = [&](int x, int y) { return output[static_cast<std::size_t>(y * width + x)].r; };
    // Pixel centres add a half, so seen from the picture's centre (20, 8) these lie at (4.5, 0.5)
    // and (0.5, 4.5), equally far away.
    EXPECT_NEAR(at(24, 8), at(20, 12), 1);
    EXPECT_NEAR(at(16, 8), at(20, 4), 1);
    // Guards against a flat picture, which would pass both comparisons above.
    EXPECT_LT(at(24, 8), at(20, 8));
}

// A hand-written preset may hold slopes past the slider's 2 to 16; at the centre, where the
// distance is 0, a slope of 0 or less is pow(0, <= 0). An odd size puts a pixel centre there.
TEST_F(VignetteShapeTest, ASlopePastTheSlidersRangeShadesAsItsNearestEnd) {
    constexpr int oddSide = 33;
    const Picture input(oddSide * oddSide, Pixel(255, 255, 255, 255));
    // Builds a new effect per call, so only the slope differs between two pictures.
    auto vignette = [&](int slope) {
        setInput(oddSide, oddSide, input);
        auto effect = std::make_shared<gfx::fx::Vignette>();
        set(*effect, "uRadius", 0.5f);
        set(*effect, "uIntensity", 0.3f);
        set(*effect, "uSlope", slope);
        return run(*effect);
    };
    const struct {
        int slope;
        int sliderEnd;
    } cases[] = {{0, 2}, {-2, 2}, {1, 2}, {40, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slope);
        const Picture output = vignette(c.slope);
        // Index 544 is row 16, column 16, whose centre is 16.5 / 33 = 0.5. There the distance is 0
        // and the multiplier 1; an unlimited slope 0 would give pow(0, 0) = 1 and a multiplier of
        // 0.4.
        EXPECT_EQ(output[static_cast<std::size_t>(oddSide * oddSide / 2)], Pixel(255, 255, 255, 255));
        EXPECT_EQ(output, vignette(c.sliderEnd));
    }
}

} // namespace
