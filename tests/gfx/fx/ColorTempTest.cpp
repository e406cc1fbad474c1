/*
 * Renders a colour probe through the colour temperature effect and compares it with the same
 * calculation done here in double precision. The reference turns the slider value into kelvin,
 * reads one multiplier per channel from fitted curves, mixes by strength and restores the input's
 * luminance. A separate test first pins the reference to known points, so that an error in it is
 * not mistaken for one in the effect.
 */
#include "EffectFixture.h"

#include "gfx/fx/ColorTemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;

// One channel of the fit, evaluated as a / (temperature + b) + c and clamped to 0 to 1.
struct Curve {
    double a, b, c;
};

// Per channel R, G, B; at or below 6500 K, then above.
constexpr std::array<Curve, 3> warm{{{0, 0, 1},
                                     {-2902.1955373783176, 1669.5803561666639, 1.3302673723350029},
                                     {-8257.7997278925690, 2575.2827530017594, 1.8993753891711275}}};
constexpr std::array<Curve, 3> cool{{{1745.0425298314172, -2666.3474220535695, 0.55995389139931482},
                                     {1216.6168361476490, -2173.1012343082230, 0.70381203140554553},
                                     {-8257.7997278925690, 2575.2827530017594, 1.8993753891711275}}};

// Two straight lines that meet at 6550 K: -1 gives 1000 K and 1 gives 40000 K.
double kelvin(double temp) {
    return temp < 0 ? 6550 + temp * 5550 : 6550 + temp * 33450;
}

glm::dvec3 multiplier(double temperature) {
    const double clamped = std::clamp(temperature, 1000.0, 40000.0);
    // Slider 0 is 6550 K and uses the cool curves, while -0.01 is 6494.5 K and uses the warm ones.
    const auto& curves = temperature <= 6500 ? warm : cool;
    // Stays 0 down to 1000 K, then fades the multiplier towards white. Slider -1.1 is 445 K, so s
    // is 0.555 and the smooth step gives 0.5822, which is the whole of blue there because its
    // curve is 0.
    const double s = std::clamp((1000 - temperature) / 1000, 0.0, 1.0);
    const double towardsWhite = s * s * (3 - 2 * s);
    glm::dvec3 m;
    for (int channel = 0; channel < 3; ++channel) {
        const Curve& curve = curves[channel];
        const double value = std::clamp(curve.a / (clamped + curve.b) + curve.c, 0.0, 1.0);
        m[channel] = value + (1 - value) * towardsWhite;
    }
    return m;
}

double luminance(const glm::dvec3& colour) {
    return glm::dot(colour, glm::dvec3(0.2126, 0.7152, 0.0722));
}

glm::vec3 colourTemperature(const glm::vec3& input, float temp, float strength) {
    const glm::dvec3 colour(input);
    const glm::dvec3 mixed = colour + (colour * multiplier(kelvin(temp)) - colour) * double(strength);
    // Scales the tinted colour back to the input's luminance. The lower bound keeps black from
    // dividing by zero.
    return glm::vec3(mixed * luminance(colour) / std::max(luminance(mixed), 0.00001));
}

TEST(ColorTempCurveTest, ReferenceFollowsTheKnownPointsOfTheCurve) {
    struct Point {
        double temp;
        glm::dvec3 expected;
    };
    // The slider's middle, both its ends, and a point below 1000 K where the fade to white
    // applies.
    for (const Point& point : {Point{0, {1.0, 0.9818, 0.9944}}, Point{-1, {1.0, 0.2431, 0.0}},
                               Point{1, {0.6067, 0.7360, 1.0}}, Point{-1.1, {1.0, 0.6838, 0.5822}}}) {
        const glm::dvec3 m = multiplier(kelvin(point.temp));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(m[channel], point.expected[channel], 1e-4) << point.temp << " channel " << channel;
        }
    }
}

struct TempCase {
    float temp;
    float strength;
};

// The luminance step divides by a luminance that the 8-bit input fixes exactly, and the result is
// rounded once: tolerance 1.
class ColorTempTest : public EffectFixture, public ::testing::WithParamInterface<TempCase> {};

TEST_P(ColorTempTest, TintsByTheTemperatureAndKeepsLuminance) {
    const TempCase& tempCase = GetParam();
    const Picture input = colourProbe();
    // The probe is laid out as a single row, one pixel per colour.
    setInput(static_cast<int>(input.size()), 1, input);
    auto effect = std::make_shared<gfx::fx::ColorTemp>();
    set(*effect, "uTemp", tempCase.temp);
    set(*effect, "uTempStrength", tempCase.strength);
    korvid::test::expectPicture(
        run(*effect), input,
        [&](const glm::vec3& colour) { return colourTemperature(colour, tempCase.temp, tempCase.strength); }, 1);
}

// Defaults, both ends of the slider, both sides of the 6500 K step, beyond the slider, no strength.
INSTANTIATE_TEST_SUITE_P(Temperatures, ColorTempTest,
                         ::testing::Values(TempCase{0.0f, 1.0f}, TempCase{-1.0f, 1.0f}, TempCase{1.0f, 1.0f},
                                           TempCase{-0.01f, 1.0f}, TempCase{0.5f, 0.4f}, TempCase{-0.6f, 0.7f},
                                           TempCase{-1.1f, 1.0f}, TempCase{1.3f, 1.0f}, TempCase{-1.0f, 0.0f}));

} // namespace
