/*
 * Checks the lift, gamma and gain effect against the same grade computed on the CPU, and checks
 * how its scalar settings feed its vector uniforms. A scalar is copied into all three channels of
 * its vector during a run, but only when it differs from the last value seen. Those last-seen
 * values outlive an effect, so most tests first draw one frame with a new effect and change
 * settings after that. What a test writes before that frame could be overwritten by it.
 */
#include "EffectFixture.h"

#include "gfx/fx/LiftGammaGain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;

// The name becomes part of the test's name, so each instantiated grade needs its own, made of
// letters and digits.
struct Grade {
    const char* name;
    glm::vec3 lift;
    glm::vec3 gamma;
    glm::vec3 gain;
};

// Reference for the shader, in the order lift, gain, gamma. Swapping gain and gamma would change
// the result, because the power would then not act on the gain.
glm::vec3 grade(glm::vec3 colour, const Grade& settings) {
    // Lift 1 changes nothing. Lift 1.2 gives colour * 0.9 + 0.1, raising black to 0.1 and keeping
    // white at 1; lift 0 gives colour * 1.5 - 0.5, so all below a third is clipped to 0.
    colour = glm::clamp(colour * (1.5f - 0.5f * settings.lift) + 0.5f * settings.lift - 0.5f, 0.0f, 1.0f);
    colour *= settings.gain;
    for (int channel = 0; channel < 3; ++channel) {
        // The floor keeps gamma 0 from dividing by zero: the exponent becomes about a million,
        // which sends values below 1 to 0 and leaves 1 as it is.
        colour[channel] = std::pow(std::abs(colour[channel]), 1.0f / std::max(settings.gamma[channel], 1e-6f));
    }
    // Clamped only after the power, since a gain such as 1.6 may carry a channel past 1 before
    // gamma acts on it.
    return glm::clamp(colour, 0.0f, 1.0f);
}

// Throws when the name is unknown or the uniform holds another type than a vec3, which fails the
// calling test.
glm::vec3 vectorOf(gfx::fx::Effect& effect, const char* name) {
    return std::get<glm::vec3>(effect.getGlobalUniforms().at(name).value);
}

// Writes one of the effect's scalars, which reach the shader only by way of the vectors; set()
// with a uRGB_ name writes a vector directly.
void setVar(gfx::fx::Effect& effect, const char* name, const UniformValue& value) {
    effect.getVars().at(name).value = value;
}

class LiftGammaGainTest : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        setInput(static_cast<int>(input.size()), 1, input);
    }

    // The last-seen scalars are shared by every instance; one frame brings them in line with a
    // new effect's scalars, so a test starts from the same state whatever ran before it.
    std::shared_ptr<gfx::fx::LiftGammaGain> settledEffect() {
        auto effect = std::make_shared<gfx::fx::LiftGammaGain>();
        run(*effect);
        return effect;
    }

    const Picture input = colourProbe();
};

// pow and a few multiplications in single precision, rounded once into 8 bits: tolerance 1.
class LiftGammaGainGradeTest : public LiftGammaGainTest, public ::testing::WithParamInterface<Grade> {};

TEST_P(LiftGammaGainGradeTest, GradesEachChannel) {
    const Grade& settings = GetParam();
    // Settle first: the frame drawn here could otherwise replace the vectors set below with the
    // scalars.
    auto effect = settledEffect();
    set(*effect, "uRGB_Lift", settings.lift);
    set(*effect, "uRGB_Gamma", settings.gamma);
    set(*effect, "uRGB_Gain", settings.gain);
    korvid::test::expectPicture(
        run(*effect), input, [&](const glm::vec3& colour) { return grade(colour, settings); }, 1);
}

INSTANTIATE_TEST_SUITE_P(Grades, LiftGammaGainGradeTest,
                         ::testing::Values(Grade{"Neutral", glm::vec3(1), glm::vec3(1), glm::vec3(1)},
                                           Grade{"Lift", glm::vec3(1.2f), glm::vec3(1), glm::vec3(1)},
                                           Grade{"LiftEnds", glm::vec3(0.0f, 2.0f, 0.5f), glm::vec3(1), glm::vec3(1)},
                                           Grade{"Gamma", glm::vec3(1), glm::vec3(2.0f, 0.5f, 1.4f), glm::vec3(1)},
                                           Grade{"GammaZero", glm::vec3(1), glm::vec3(0.0f, 1.0f, 0.3f), glm::vec3(1)},
                                           Grade{"Gain", glm::vec3(1), glm::vec3(1), glm::vec3(0.5f, 1.6f, 0.0f)},
                                           Grade{"Mixed", glm::vec3(0.6f, 1.3f, 1.7f), glm::vec3(0.5f, 1.3f, 2.0f),
                                                 glm::vec3(1.5f, 0.8f, 0.3f)}),
                         [](const auto& info) { return std::string(info.param.name); });

// An edit of a single channel has to survive while the scalar rests at 1.2, and the next move of
// the scalar, to 0.9, has to replace it.
TEST_F(LiftGammaGainTest, ScalarSetsItsVectorOnlyWhenItChanges) {
    auto effect = settledEffect();
    setVar(*effect, "Lift", 1.2f);
    run(*effect);
    EXPECT_EQ(vectorOf(*effect, "uRGB_Lift"), glm::vec3(1.2f));
    set(*effect, "uRGB_Lift", glm::vec3(1.3f, 1.2f, 1.1f));
    // One extra frame before the comparison shows that the edited vector lasts over several runs,
    // not just the first.
    run(*effect);
    const Grade edited{"", glm::vec3(1.3f, 1.2f, 1.1f), glm::vec3(1), glm::vec3(1)};
    korvid::test::expectPicture(
        run(*effect), input, [&](const glm::vec3& colour) { return grade(colour, edited); }, 1);
    EXPECT_EQ(vectorOf(*effect, "uRGB_Lift"), glm::vec3(1.3f, 1.2f, 1.1f));
    setVar(*effect, "Lift", 0.9f);
    run(*effect);
    EXPECT_EQ(vectorOf(*effect, "uRGB_Lift"), glm::vec3(0.9f));
}

TEST_F(LiftGammaGainTest, ChangeOfOneFloatStepDoesNotReachTheVector) {
    auto effect = settledEffect();
    setVar(*effect, "Gain", 1.5f);
    run(*effect);
    // The next float above 1.5, about 1.2e-7 away: too small a difference to count as a change.
    const float oneStep = std::nextafter(1.5f, 2.0f);
    setVar(*effect, "Gain", oneStep);
    run(*effect);
    EXPECT_EQ(vectorOf(*effect, "uRGB_Gain"), glm::vec3(1.5f));
    // Now two steps from 1.5. The value must arrive, which shows that the ignored step did not
    // become the new last-seen value; measured from there, the change would again be one step.
    setVar(*effect, "Gain", std::nextafter(oneStep, 2.0f));
    run(*effect);
    EXPECT_EQ(vectorOf(*effect, "uRGB_Gain"), glm::vec3(std::nextafter(oneStep, 2.0f)));
}

TEST_F(LiftGammaGainTest, LastSeenScalarsAreSharedByInstances) {
    auto first = settledEffect();
    setVar(*first, "Gamma", 0.5f);
    run(*first);
    // Not settled on purpose: its first run has to meet the value the first instance left behind.
    auto second = std::make_shared<gfx::fx::LiftGammaGain>();
    set(*second, "uRGB_Gamma", glm::vec3(0.7f));
    run(*second);
    // Its scalar 1.0 differs from the 0.5 the first instance left.
    EXPECT_EQ(vectorOf(*second, "uRGB_Gamma"), glm::vec3(1.0f));
}

TEST_F(LiftGammaGainTest, ScalarsOfAnotherAlternativeAreReadAsNumbers) {
    auto effect = settledEffect();
    // An int is converted, so 2 arrives as 2.0. The vec2 must neither throw nor reach the vector,
    // which is expected at 1.0 and not 0.3.
    setVar(*effect, "Lift", 2);
    setVar(*effect, "Gain", glm::vec2(0.3f));
    EXPECT_NO_THROW(run(*effect));
    EXPECT_EQ(vectorOf(*effect, "uRGB_Lift"), glm::vec3(2.0f));
    EXPECT_EQ(vectorOf(*effect, "uRGB_Gain"), glm::vec3(1.0f));
}

} // namespace
