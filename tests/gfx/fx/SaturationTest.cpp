/*
 * Compares the saturation effect with a CPU blend between each colour and its weighted grey. One
 * helper sets the mode, the custom weights and the adjustment, picks the weights that mode should
 * use and compares the whole probe picture. The tests cover each row of the weight table, blends
 * on both sides of full colour, modes outside the table and the untouched defaults.
 */
#include "EffectFixture.h"

#include "gfx/fx/Saturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;

// Must stay above modeWeights, whose first two rows are copied from it.
const glm::vec3 luminosity(0.2125f, 0.7154f, 0.0721f);

// Row 0 is never read: mode 0 takes the custom vector.
const std::array<glm::vec3, 18> modeWeights{{
    luminosity,
    luminosity,
    {0.3333333f, 0.3333334f, 0.3333333f},
    {0.18f, 0.41f, 0.41f},
    {0.25f, 0.39f, 0.36f},
    {0.21f, 0.40f, 0.39f},
    {0.20f, 0.41f, 0.39f},
    {0.21f, 0.42f, 0.37f},
    {0.22f, 0.42f, 0.36f},
    {0.31f, 0.36f, 0.33f},
    {0.28f, 0.41f, 0.31f},
    {0.23f, 0.37f, 0.40f},
    {0.33f, 0.36f, 0.31f},
    {0.36f, 0.31f, 0.33f},
    {0.21f, 0.42f, 0.37f},
    {0.24f, 0.37f, 0.39f},
    {0.27f, 0.36f, 0.37f},
    {0.25f, 0.35f, 0.40f},
}};

// Adjustment 0 gives grey, 1 the colour itself, and more than 1 moves away from grey. Pure red
// with the luminosity weights at 2 has grey 0.2125 and gives red 1.7875 and green -0.2125; nothing
// is clamped here.
glm::vec3 saturate(const glm::vec3& colour, const glm::vec3& weights, float adjustment) {
    const float grey = glm::dot(weights, colour);
    return glm::vec3(grey) + (colour - glm::vec3(grey)) * adjustment;
}

// One linear blend rounded once into 8 bits: tolerance 1.
constexpr int tolerance = 1;

class SaturationTest : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        setInput(static_cast<int>(input.size()), 1, input);
    }

    void expectSaturation(int mode, const glm::vec3& custom, float adjustment) {
        auto effect = std::make_shared<gfx::fx::Saturation>();
        set(*effect, "uCoefficientMode", mode);
        set(*effect, "uCustomCoefficient", custom);
        set(*effect, "uAdjustment", adjustment);
        // Testing for mode <= 0 first also keeps a negative mode from indexing the array; 40 is
        // cut down to row 17.
        const glm::vec3 weights = mode <= 0 ? custom : modeWeights[std::min(mode, 17)];
        SCOPED_TRACE("mode " + std::to_string(mode) + " adjustment " + std::to_string(adjustment));
        korvid::test::expectPicture(
            run(*effect), input, [&](const glm::vec3& colour) { return saturate(colour, weights, adjustment); },
            tolerance);
    }

    const Picture input = colourProbe();
};

TEST_F(SaturationTest, EveryModeTurnsPrimariesIntoItsWeightsAtAdjustmentZero) {
    // At adjustment 0 a pure red pixel shows the red weight itself, likewise green and blue. The
    // custom weights differ per channel, so a swapped pair shows.
    for (int mode = 0; mode < 18; ++mode) {
        expectSaturation(mode, glm::vec3(0.1f, 0.3f, 0.5f), 0.0f);
    }
}

TEST_F(SaturationTest, BlendsAndExtrapolatesBetweenGreyAndColour) {
    struct Case {
        int mode;
        glm::vec3 custom;
        float adjustment;
    };
    // Adjustments 0.3 and 0.5 blend, 1.0 keeps the colour, and the larger ones extrapolate.
    // Weights of 0.5 each sum to 1.5, so they would reveal weights being normalised.
    for (const Case& blend :
         {Case{1, luminosity, 1.0f}, Case{2, luminosity, 2.0f}, Case{17, luminosity, 0.3f}, Case{9, luminosity, 1.6f},
          Case{0, glm::vec3(0.5f), 0.5f}, Case{0, glm::vec3(0.9f, 0.0f, 0.0f), 1.4f}}) {
        expectSaturation(blend.mode, blend.custom, blend.adjustment);
    }
}

TEST_F(SaturationTest, ModesOutsideTheTableUseItsNearestRow) {
    expectSaturation(-3, glm::vec3(0.6f, 0.2f, 0.2f), 0.25f);
    // The luminosity passed here differs from row 17, so falling back to the custom vector would
    // fail.
    expectSaturation(40, luminosity, 0.25f);
}

TEST_F(SaturationTest, DefaultsLeaveTheColoursAndSetAlphaToOne) {
    auto effect = std::make_shared<gfx::fx::Saturation>();
    korvid::test::expectPicture(
        run(*effect), input, [](const glm::vec3& colour) { return colour; }, 0);
    const auto& mode = effect->getGlobalUniforms().at("uCoefficientMode");
    // The list must stay as long as modeWeights, because a mode is an index into both.
    EXPECT_EQ(mode.uiData.comboItems.size(), 18u);
    EXPECT_STREQ(mode.uiData.comboItems[17], "Kodak Tri-X");
}

} // namespace
