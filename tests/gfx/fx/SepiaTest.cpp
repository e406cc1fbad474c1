/*
 * Checks the sepia effect in two parts: its drawn pictures against a blend computed on the CPU,
 * and its default uniforms without drawing. The drawn cases share one body and differ only in
 * intensity and tint. The model test pins the name, the number of uniforms, their start values and
 * the tint's control.
 */
#include "EffectFixture.h"

#include "gfx/fx/Sepia.h"

#include <gtest/gtest.h>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;

struct SepiaCase {
    const char* name;
    float intensity;
    glm::vec3 tint;
};

// Compared with the effect's own default by exact equality below, so both must be the same float
// literals.
constexpr glm::vec3 defaultTint(0.4235f, 0.3294f, 0.2509f);

// The output is the linear blend rounded once into 8 bits, so the GPU may differ from the
// reference by one step: tolerance 1.
class SepiaTest : public EffectFixture, public ::testing::WithParamInterface<SepiaCase> {};

TEST_P(SepiaTest, BlendsTowardsTheTintedColour) {
    const SepiaCase& sepiaCase = GetParam();
    const Picture input = colourProbe();
    setInput(static_cast<int>(input.size()), 1, input);
    auto effect = std::make_shared<gfx::fx::Sepia>();
    set(*effect, "uIntensity", sepiaCase.intensity);
    set(*effect, "uTint", sepiaCase.tint);
    korvid::test::expectPicture(
        run(*effect), input,
        [&](const glm::vec3& colour) {
            // The factor 2.55 means a tint of 1 / 2.55, about 0.392, is neutral. The default tint
            // scales red by about 1.08, green by 0.84 and blue by 0.64.
            const glm::vec3 tinted = colour * sepiaCase.tint * 2.55f;
            return colour + (tinted - colour) * sepiaCase.intensity;
        },
        1);
}

// With a black tint the blend is colour + (0 - colour) * 0.5, half the colour. The brightening
// tint multiplies red by 1 + 1.55 * 0.7 = 2.085, so bright reds pass 1.
INSTANTIATE_TEST_SUITE_P(Cases, SepiaTest,
                         ::testing::Values(SepiaCase{"DefaultsChangeNothing", 0.0f, defaultTint},
                                           SepiaCase{"FullDefaultTint", 1.0f, defaultTint},
                                           SepiaCase{"BlackTintHalvesAtHalfIntensity", 0.5f, glm::vec3(0.0f)},
                                           SepiaCase{"NeutralTintKeepsColour", 0.8f, glm::vec3(1.0f / 2.55f)},
                                           SepiaCase{"BrighteningTint", 0.7f, glm::vec3(1.0f, 0.2f, 0.6f)}),
                         [](const auto& info) { return std::string(info.param.name); });

using SepiaModelTest = EffectFixture;

TEST_F(SepiaModelTest, DefaultsAreThoseOfItsControls) {
    auto effect = std::make_shared<gfx::fx::Sepia>();
    EXPECT_EQ(effect->getName(), "Sepia");
    const auto& globals = effect->getGlobalUniforms();
    // An exact count, so a uniform added to the effect fails here until its default is checked
    // too; stopping also protects the lookups below.
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(std::get<float>(globals.at("uIntensity").value), 0.0f);
    EXPECT_EQ(std::get<glm::vec3>(globals.at("uTint").value), defaultTint);
    EXPECT_EQ(globals.at("uTint").uiData.controlKind, gfx::shader::UiWidget::colorPicker3);
}

} // namespace
