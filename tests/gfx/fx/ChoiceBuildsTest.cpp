// The builds of a pass program for its choices: one per combination, made when first asked for
// and kept, fed the pass program's values.
#include "gfx/fx/ChoiceBuilds.h"
#include "fixtures/GlTest.h"
#include "gfx/fx/programs/Vignette.h"
#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <gtest/gtest.h>

namespace korvid::test {
namespace {

using gfx::fx::PassChoices;
using gfx::shader::Shader;

class ChoiceBuildsTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A new pass program for each test, so values set in one do not reach the next.
        passProgram = std::make_shared<gfx::shader::sweetfx::Vignette>();
    }

    // Writes only the pass program's value; a build sees it at the next programFor call. An
    // unknown name makes at() throw.
    void setInPass(const char* name, const UniformValue& value) { passProgram->getUniforms().at(name)->value = value; }

    const PassChoices choices{{{"uType", "VIGNETTE_TYPE", 0, 6, -1}, {"uSlope", "VIGNETTE_SLOPE", 2, 16, {}}}};
    std::shared_ptr<Shader> passProgram;
    gfx::fx::ChoiceBuilds builds;
};

TEST_F(ChoiceBuildsTest, EachChoiceIsBuiltOnceAndKept) {
    setInPass("uSlope", 5);
    // The reference is held across later builds, so adding one must not move those already made.
    Shader& five = builds.programFor(*passProgram, choices);
    setInPass("uSlope", 6);
    Shader& six = builds.programFor(*passProgram, choices);
    setInPass("uSlope", 5);
    EXPECT_EQ(&builds.programFor(*passProgram, choices), &five);
    EXPECT_NE(&six, &five);
    EXPECT_NE(&five, passProgram.get());
    EXPECT_TRUE(five.isValid());
    // A value past the slider's end is its nearest end, with the same build.
    setInPass("uSlope", 40);
    // 40 lies past the upper end 16, so both values must lead to one build.
    Shader& sixteen = builds.programFor(*passProgram, choices);
    setInPass("uSlope", 16);
    EXPECT_EQ(&builds.programFor(*passProgram, choices), &sixteen);
}

TEST_F(ChoiceBuildsTest, ABuildHoldsThePassProgramsOtherValuesAndNotItsChoices) {
    setInPass("uIntensity", 0.7f);
    Shader& build = builds.programFor(*passProgram, choices);
    EXPECT_EQ(build.getUniforms().at("uIntensity")->value, UniformValue(0.7f));
    // A choice is compiled in as a define, so the build has no uniform left for it.
    EXPECT_FALSE(build.getUniforms().contains("uSlope"));
    EXPECT_FALSE(build.getUniforms().contains("uType"));
    // Cleared by hand, so that the flag seen below can only come from the next programFor call.
    build.getUniforms().at("uIntensity")->dirty = false;
    setInPass("uIntensity", 0.2f);
    // The choices have not changed, so the same build is reused and only its values are refreshed.
    builds.programFor(*passProgram, choices);
    EXPECT_EQ(build.getUniforms().at("uIntensity")->value, UniformValue(0.2f));
    EXPECT_TRUE(build.getUniforms().at("uIntensity")->dirty) << "uploaded on its next use";
}

TEST_F(ChoiceBuildsTest, WithoutChoicesOrWhereTheBuildFailsThePassProgramDraws) {
    // With nothing to choose there is nothing to build, and the pass program itself comes back.
    EXPECT_EQ(&builds.programFor(*passProgram, PassChoices()), passProgram.get());
    // Compiles alone, not with its choice defined.
    auto breaking = std::make_shared<Shader>(
        "breaks when chosen", korvid::glsl::gfx::fx::shaders::color_effect_vert,
        "#version 460\nout vec4 oFragment;\nuniform int uPick = 0;\n#ifdef PICK\nnope;\n#endif\n"
        "void main() { oFragment = vec4(float(uPick)); }\n",
        gfx::shader::UniformList{gfx::shader::makeUniform("uPick", gfx::shader::UniformType::int32, 0, false)});
    // Shows that the source is valid without the define, so the fallback below is due to PICK
    // alone.
    ASSERT_TRUE(breaking->isValid());
    EXPECT_EQ(&builds.programFor(*breaking, PassChoices({{"uPick", "PICK", 0, 1, {}}})), breaking.get());
}

} // namespace
} // namespace korvid::test
