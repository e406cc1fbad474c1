/*
 * Recomputes the contrast curves in C++ and holds the picture drawn by the Curves effect to them.
 * The reference functions are first checked against fixed numbers, so a slip in them fails on its
 * own and not just as a picture mismatch. Each parameter set then draws the colour probe once, and
 * contrastCurve gives the expected colour of every pixel.
 */
#include "EffectFixture.h"

#include "gfx/fx/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;

constexpr float pi = 3.1415927f;

float curve(int formula, float x) {
    switch (formula) {
    case 0:
        return std::pow(std::sin(pi / 2 * x), 2.0f);
    case 1:
        return (x - 0.5f) / (0.5f + std::abs(x - 0.5f)) + 0.5f;
    case 2:
        return x * x * (3 - 2 * x);
    case 3:
        return (1.0524f * std::exp(6 * x) - 1.05248f) / (std::exp(6 * x) + 20.0855f);
    case 4:
        return x * (x * (1.5f - x) + 0.5f);
    case 5:
        return x * x * x * (x * (6 * x - 15) + 10);
    case 6:
        return (x - 0.5f) / (1.25f * std::abs(x - 0.5f) + 0.375f) + 0.5f;
    case 7:
        return x * x * (x * (x * (x * (x * (x * (x * (1.6f * x - 7.2f) + 10.8f) - 4.2f) - 3.6f) + 2.7f) - 1.8f) + 2.7f);
    case 8:
        return -0.5f * (2 * x - 1) * (std::abs(2 * x - 1) - 2) + 0.5f;
    // Two circular arcs that meet at 0.5. For x = 0.25, s is 1, h is 0.5 and y is 0.75; the root
    // of 0.1875 is 0.4330, which gives 1 - 0.4330 - 0.5 = 0.0670. With x from 0 to 1, y stays from
    // 0 to 1 and the root's argument does not go negative.
    case 9: {
        const float s = x <= 0.5f ? 1.0f : 0.0f;
        const float h = s - 0.5f;
        const float y = x + h;
        return std::abs(s - std::sqrt(y - y * y)) - h;
    }
    // An unknown number returns its input, so the blend in contrastCurve changes nothing at any
    // contrast. Formula 10 would land here too, which is why callers go through the vector
    // overload.
    default:
        return x;
    }
}

glm::vec3 curve(int formula, const glm::vec3& x) {
    if (formula == 10) {
        // One choice for all three components, by the length of the whole vector.
        return glm::length(x) < 0.5f ? 2.0f * x * x : (4.0f - 2.0f * x) * x - 1.0f;
    }
    return {curve(formula, x.r), curve(formula, x.g), curve(formula, x.b)};
}

// Formula 4 is the midpoint between x and formula 2, so doubling its contrast gives the same
// result as formula 2: at 0.25 they move by -0.046875 and -0.09375.
float blendFactor(int formula, float contrast) {
    return formula == 4 ? 2 * contrast : formula == 9 ? 0.5f * contrast : contrast;
}

// Mode 0 curves the luma and adds the chroma back untouched, mode 1 curves the chroma, and other
// values, negative ones included, curve the whole colour. For luma 0.25, formula 2 and contrast
// 0.8, mode 0 gives 0.25 + (0.15625 - 0.25) * 0.8 = 0.175.
glm::vec3 contrastCurve(const glm::vec3& colour, int mode, int formula, float contrast) {
    const float b = blendFactor(formula, contrast);
    const float luma = glm::dot(colour, glm::vec3(0.2126f, 0.7152f, 0.0722f));
    const glm::vec3 chroma = colour - luma;
    if (mode == 0) {
        return luma + (curve(formula, glm::vec3(luma)) - luma) * b + chroma;
    }
    if (mode == 1) {
        // Chroma is signed, so it is moved into 0 to 1 for the curve and back afterwards. Grey has
        // chroma 0, which sits at the curve's fixed point 0.5 and stays grey.
        const glm::vec3 x = 2.0f * curve(formula, 0.5f * chroma + 0.5f) - 1.0f;
        return colour + ((luma + x) - colour) * b;
    }
    return colour + (curve(formula, colour) - colour) * b;
}

TEST(CurvesFormulaTest, ReferenceCurvesMatchTheirKnownValues) {
    const float quarter[] = {0.146447f, 0.166667f, 0.156250f, 0.149144f, 0.203125f, 0.103516f,
                             0.136364f, 0.147186f, 0.125000f, 0.066987f, 0.125000f};
    for (int formula = 0; formula <= 10; ++formula) {
        EXPECT_NEAR(curve(formula, glm::vec3(0.25f)).r, quarter[formula], 2e-6) << formula;
        // The curves are point-symmetric about (0.5, 0.5), so one table serves both quarters.
        EXPECT_NEAR(curve(formula, glm::vec3(0.75f)).r, 1.0f - quarter[formula], 4e-6) << formula;
        for (float fixed : {0.0f, 0.5f, 1.0f}) {
            // Formula 3 misses 0 by about 3.8e-6 because of its rounded constants, which the
            // tolerance just admits.
            EXPECT_NEAR(curve(formula, glm::vec3(fixed)).r, fixed, 4e-6) << formula << " at " << fixed;
        }
    }
}

struct CurvesCase {
    int mode;
    int formula;
    float contrast;
};

// GoogleTest takes only letters, digits and underscores in these names, so the sign is spelt out
// and contrast becomes a percentage: -0.7 reads "ContrastMinus70".
std::string caseName(const ::testing::TestParamInfo<CurvesCase>& info) {
    auto number = [](long value) { return (value < 0 ? "Minus" : "") + std::to_string(std::labs(value)); };
    return "Mode" + number(info.param.mode) + "Formula" + number(info.param.formula) + "Contrast" +
           number(std::lround(info.param.contrast * 100));
}

// Pure primaries, the grey ramp and mixed colours; the curves are smooth single-precision
// polynomials and transcendentals rounded once into 8 bits: tolerance 1.
class CurvesTest : public EffectFixture, public ::testing::WithParamInterface<CurvesCase> {};

TEST_P(CurvesTest, BlendsTheCurvedValueWithThePicture) {
    const CurvesCase& curvesCase = GetParam();
    const Picture input = colourProbe();
    setInput(static_cast<int>(input.size()), 1, input);
    auto effect = std::make_shared<gfx::fx::Curves>();
    set(*effect, "uMode", curvesCase.mode);
    set(*effect, "uFormula", curvesCase.formula);
    set(*effect, "uContrast", curvesCase.contrast);
    // With no alpha given, each pixel must keep its own, and the probe holds one pixel with alpha
    // 200.
    korvid::test::expectPicture(
        run(*effect), input,
        [&](const glm::vec3& colour) {
            return contrastCurve(colour, curvesCase.mode, curvesCase.formula, curvesCase.contrast);
        },
        1, std::nullopt);
}

std::vector<CurvesCase> everyModeAndFormula() {
    std::vector<CurvesCase> cases;
    for (int mode = 0; mode < 3; ++mode) {
        for (int formula = 0; formula <= 10; ++formula) {
            cases.push_back({mode, formula, 0.8f});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFormula, CurvesTest, ::testing::ValuesIn(everyModeAndFormula()), caseName);

// Defaults, full and negative contrast, and modes and formulas outside their lists.
INSTANTIATE_TEST_SUITE_P(Edges, CurvesTest,
                         ::testing::Values(CurvesCase{2, 4, 0.0f}, CurvesCase{2, 4, 1.0f}, CurvesCase{2, 9, 1.0f},
                                           CurvesCase{0, 10, 1.0f}, CurvesCase{1, 0, -0.7f}, CurvesCase{2, 11, 0.9f},
                                           CurvesCase{5, 2, 0.6f}, CurvesCase{-1, 6, 0.6f}),
                         caseName);

} // namespace
