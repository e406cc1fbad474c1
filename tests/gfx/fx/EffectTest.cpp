/*
 * Exercises the Effect base class through a small effect whose shader writes its uniforms into the
 * output channels. One pixel read back then shows which values reached the program. The cases
 * cover linking global uniforms to the passes' programs, pushing and resetting values, and passes
 * that are switched off or do not compile. They also cover a change of size and the 3D callback,
 * whose passes only record their names.
 */
#include "EffectFixture.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gfx::fx::Effect;
using gfx::fx::GlobalUniform;
using gfx::fx::Pass;
using gfx::fx::Var;
using gfx::shader::makeUniform;
using gfx::shader::Shader;
using gfx::shader::UiData;
using gfx::shader::UiWidget;
using gfx::shader::UniformType;
using korvid::test::Picture;
using korvid::test::Pixel;

// Each output channel shows one uniform, so one read-back tells which of them were linked.
constexpr const char* probeFragment = R"(#version 460
in vec2 pTexCoords;
out vec4 oFragment;
uniform sampler2D uColorTexture;
uniform vec3 uTint = vec3(0.25);
uniform float uHidden = 0.0;
uniform int uKind = 0;
uniform float uFixed = 0.0;
void main() {
    oFragment = vec4(uTint.r, uHidden, float(uKind) / 4.0, 1.0 - uFixed);
}
)";

constexpr const char* brokenFragment = "#version 460\nout vec4 oFragment;\nvoid main() { oFragment = nope; }\n";

// The last argument says whether a uniform may be linked; uFixed alone may not. The program's own
// uTint is 0.25, which would show as 64, so a red of 128 proves that the effect's 0.5 arrived.
std::shared_ptr<Shader> probeProgram(const char* fragment) {
    return std::make_shared<Shader>(
        "probe", korvid::glsl::gfx::fx::shaders::color_effect_vert, fragment,
        gfx::shader::UniformList{Shader::builtInUniform(gfx::shader::BuiltInVarRef::ndcNearClip, 0),
                                 Shader::builtInUniform(gfx::shader::BuiltInVarRef::colorTexture, 0),
                                 makeUniform("uTint", UniformType::vec3, glm::vec3(0.25f), true),
                                 makeUniform("uHidden", UniformType::float32, 0.0f, true),
                                 makeUniform("uKind", UniformType::int32, 0, true),
                                 makeUniform("uFixed", UniformType::float32, 0.0f, false)});
}

// The widget kind matters to linking: with UiWidget::none a uniform has no control and is left
// out.
UiData slider(UniformValue defaultValue, UiWidget kind = UiWidget::sliderFloat) {
    return UiData{defaultValue, 0.0f, 1.0f, kind, 0.01f, {}};
}

class ProbeEffect : public Effect {
public:
    explicit ProbeEffect(const char* fragment = probeFragment) : Effect("Probe", gfx::fx::colorEffectOutputParams) {
        windowPasses.push_back({true, "Process", probeProgram(fragment)});
        passes3D.push_back({true, "Depth", probeProgram(fragment)});
        passes3D.push_back({false, "Off", probeProgram(fragment)});
        setVars({{"Scale", 2.0f, slider(1.0f), ""}});
        // Only uTint meets the rules for linking. uHidden has no control, uKind is a float here
        // and an int in the program, and uFixed is not linkable. Linked by mistake, they would
        // turn green to 255, blue to 255 and alpha to 0, so (128, 0, 0, 255) rules out all three.
        setGlobalUniforms({
            {"uTint", UniformType::vec3, glm::vec3(0.5f), slider(glm::vec3(0.5f), UiWidget::sliderFloat3)},
            {"uHidden", UniformType::float32, 1.0f, slider(1.0f, UiWidget::none)},
            {"uKind", UniformType::float32, 4.0f, slider(4.0f)},
            {"uFixed", UniformType::float32, 1.0f, slider(1.0f)},
        });
    }

    // Draws nothing; the names show which passes ran and in what order.
    void on3DPass(const gfx::RenderParams&, Pass& pass) override { passes3DRun.push_back(pass.name); }
    void onWindowPass(const gfx::RenderParams& params, Pass& pass) override { drawFullScreenPass(params, pass); }

    std::vector<std::string> passes3DRun;
};

class EffectTest : public korvid::test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        setInput(4, 2, Picture(8, Pixel(10, 20, 30, 255)));
    }

    // The probe paints one flat colour, so the first pixel stands for the picture.
    Pixel runOnce(Effect& effect) { return run(effect).front(); }
};

TEST_F(EffectTest, LinksOnlyLinkableUniformsOfSameTypeWithAControlAndCopiesTheirValues) {
    auto effect = std::make_shared<ProbeEffect>();
    // uTint was set before the first run: linking brings it into the program.
    EXPECT_EQ(runOnce(*effect), Pixel(128, 0, 0, 255));
    const auto& globals = effect->getGlobalUniforms();
    // One window pass and two 3D passes (active or not) share the name.
    EXPECT_EQ(globals.at("uTint").linkedUniforms.size(), 3u);
    EXPECT_TRUE(globals.at("uHidden").linkedUniforms.empty());
    EXPECT_TRUE(globals.at("uKind").linkedUniforms.empty());
    EXPECT_TRUE(globals.at("uFixed").linkedUniforms.empty());
}

TEST_F(EffectTest, LinksOnceAndLaterPushesReachTheProgram) {
    auto effect = std::make_shared<ProbeEffect>();
    runOnce(*effect);
    // Linking a second time must not add the same three programs again.
    effect->initGlobalUniforms();
    EXPECT_EQ(effect->getGlobalUniforms().at("uTint").linkedUniforms.size(), 3u);
    set(*effect, "uTint", glm::vec3(1.0f));
    EXPECT_EQ(runOnce(*effect).r, 255);
}

TEST_F(EffectTest, ResetValuesRestoresDefaultsAndPushesThem) {
    auto effect = std::make_shared<ProbeEffect>();
    set(*effect, "uTint", glm::vec3(1.0f));
    runOnce(*effect);
    effect->resetValues();
    EXPECT_EQ(std::get<float>(effect->getVars().at("Scale").value), 1.0f);
    EXPECT_EQ(std::get<glm::vec3>(effect->getGlobalUniforms().at("uTint").value), glm::vec3(0.5f));
    // Red was 255 before the reset, so 128 shows that the default reached the program and not just
    // the stored value.
    EXPECT_EQ(runOnce(*effect).r, 128);
}

TEST_F(EffectTest, InactiveWindowPassIsSkippedAndLeavesTheFrameUnchanged) {
    auto effect = std::make_shared<ProbeEffect>();
    runOnce(*effect);
    effect->getWindowPasses().front().active = false;
    set(*effect, "uTint", glm::vec3(1.0f));
    // The output still holds the last frame; it must not be shown again.
    setInput(4, 2, Picture(8, Pixel(10, 20, 30, 255)));
    // The marker shows that nothing was copied to the destination.
    EXPECT_EQ(runOnce(*effect), marker);
    effect->getWindowPasses().front().active = true;
    // The tint was pushed while the pass was off and still counts once it is on again.
    EXPECT_EQ(runOnce(*effect).r, 255);
}

TEST_F(EffectTest, BrokenProgramLeavesTheFrameUnchangedAndLinksNothing) {
    auto effect = std::make_shared<ProbeEffect>(brokenFragment);
    // Every pixel is checked, so a partly drawn frame would fail as well.
    for (const Pixel& pixel : run(*effect)) {
        EXPECT_EQ(pixel, marker);
    }
    EXPECT_TRUE(effect->getGlobalUniforms().at("uTint").linkedUniforms.empty());
}

TEST_F(EffectTest, ResizeRemakesTheOutputBeforeThePassDraws) {
    auto effect = std::make_shared<ProbeEffect>();
    runOnce(*effect);
    // From 4 by 2 to 7 by 3. All 21 pixels are checked, since an output left at the old size could
    // not fill them.
    setInput(7, 3, Picture(21, Pixel(0, 0, 0, 255)));
    for (const Pixel& pixel : run(*effect)) {
        EXPECT_EQ(pixel, Pixel(128, 0, 0, 255));
    }
}

TEST_F(EffectTest, After3DSequenceRunsActive3DPassesInOrder) {
    auto effect = std::make_shared<ProbeEffect>();
    effect->onModern3DCallback(params);
    // "Off" is inactive and must not run.
    EXPECT_EQ(effect->passes3DRun, std::vector<std::string>{"Depth"});
    // The 3D callback links by itself, without a window callback before it, and takes in the
    // inactive pass and the window pass too.
    EXPECT_EQ(effect->getGlobalUniforms().at("uTint").linkedUniforms.size(), 3u);
}

} // namespace
