#include "BokehFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using korvid::test::inFocusPatch;
using korvid::test::Scene;
namespace dof = korvid::test::dof;

// What a run leaves to judge a view by: the buffers the view is made of and the frame the same
// run gave with the switch at its default.
struct Views {
    const dof::SampledImage& cocBlur;
    const dof::SampledImage& nearLayer;
    const dof::SampledImage& farLayer;
    const dof::SampledImage& unswitched;
    float nearPlaneMaxBlur;
};

struct DebugSwitchCase {
    const char* uniform;
    const char* passName;
    bool value;
    const char* view;
    std::function<glm::vec4(const Views& views, glm::vec2 texCoord)> expected;
};

glm::vec4 grey(float level) {
    return {level, level, level, 1.0f};
}

const std::array<DebugSwitchCase, 4> debugSwitchCases{{
    // Where the near plane blurs, its blend alpha as a grey level laid fully over the frame.
    {"uShowNearPlaneAlpha", "NearBokehBlur", true, "CombinerDebug",
     [](const Views& views, glm::vec2 t) {
         const glm::vec4 coc = views.cocBlur.sample(t);
         return coc.r > 0.0f ? grey(dof::nearPlaneAlpha(coc.r, coc.g, views.nearPlaneMaxBlur))
                             : views.unswitched.sample(t);
     }},
    // Where the near plane blurs, its blurred colour alone.
    {"uShowNearPlaneBlurred", "NearBokehBlur", true, "CombinerDebug",
     [](const Views& views, glm::vec2 t) {
         return views.cocBlur.sample(t).r > 0.0f ? glm::vec4(glm::vec3(views.nearLayer.sample(t)), 1.0f)
                                                 : views.unswitched.sample(t);
     }},
    // The tent-filtered far blur everywhere, in focus and near plane too.
    {"uShowOnlyFarPlaneBlurred", "Combiner", true, "CombinerDebug",
     [](const Views& views, glm::vec2 t) { return glm::vec4(glm::vec3(views.farLayer.sample(t)), 1.0f); }},
    // The unblurred tile-neighbour circle of confusion in place of the blurred near one.
    {"uRenderRChannel", "CoCBlur2Debug", false, "CoCBlur2Debug",
     [](const Views& views, glm::vec2 t) { return dof::floatView(views.cocBlur.sample(t).g); }},
}};

// Near plane inside, far plane inside, the focus patch.
constexpr std::array<glm::ivec2, 5> viewedPixels{{{80, 200}, {120, 80}, {420, 80}, {400, 320}, {256, 192}}};

class DebugSwitchTest : public korvid::test::BokehFixture, public ::testing::WithParamInterface<DebugSwitchCase> {
protected:
    // A near plane (circle of confusion -0.25, alpha 0.7) at the left, the far plane at the right;
    // every pixel a colour of its own, so that each blurred layer differs from the sharp frame.
    const Scene scene = noiseScene([](int x, int y) {
        if (inFocusPatch(x, y)) {
            return korvid::test::focusDistance;
        }
        return x < 200 ? 3.87f : korvid::test::farDistance;
    });

    static Scene noiseScene(const std::function<float(int x, int y)>& distance) {
        Scene noisy = korvid::test::makeScene(korvid::test::bokehWidth, korvid::test::bokehHeight, distance);
        const auto level = [](int value) { return static_cast<std::uint8_t>(value % 256); };
        for (int y = 0; y < noisy.height; ++y) {
            for (int x = 0; x < noisy.width; ++x) {
                noisy.colours[static_cast<std::size_t>(y) * noisy.width + x] = korvid::test::Pixel(
                    level(x * 73 + y * 151), level(x * 197 + y * 31 + 80), level(x * x * 7 + y * 53), 255);
            }
        }
        return noisy;
    }

    korvid::test::Picture runView(korvid::test::ProbedCinematicDoF& effect) {
        // The frame is drawn back into the colour copy: each run starts from the scene again.
        setBokehScene(scene, korvid::test::standardDepth);
        return run(effect);
    }

    static void setSwitch(korvid::test::ProbedCinematicDoF& effect, const DebugSwitchCase& debugSwitch) {
        for (gfx::fx::Pass& pass : effect.getWindowPasses()) {
            if (pass.name == debugSwitch.passName) {
                gfx::shader::Uniform& uniform = *pass.shader->getUniforms().at(debugSwitch.uniform);
                uniform.value = debugSwitch.value;
                uniform.dirty = true;
            }
        }
    }
};

TEST_P(DebugSwitchTest, ShowsWhatItsViewMustShow) {
    const DebugSwitchCase& debugSwitch = GetParam();
    auto effect = makeBokehEffect();
    effect->setPassActive(debugSwitch.view, true);
    effect->setPassActive("PostSmoothing2AndFocusing", false);
    const dof::SampledImage unswitched = imageOf(runView(*effect), scene.width);
    setSwitch(*effect, debugSwitch);
    const dof::SampledImage switched = imageOf(runView(*effect), scene.width);
    const dof::SampledImage cocBlur = imageOf(*effect->cocBlur2Fbo, 2);
    const dof::SampledImage nearLayer = imageOf(*effect->nearBokehBlurFbo, 4);
    const dof::SampledImage farLayer = imageOf(*effect->tentFilterFbo, 4);
    const Views views{cocBlur, nearLayer, farLayer, unswitched, settings.nearPlaneMaxBlur};
    int changed = 0;
    for (const glm::ivec2 pixel : viewedPixels) {
        const glm::vec2 t = switched.centreOf(pixel.x, pixel.y);
        const std::string where = "pixel " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y);
        expectColourNear(switched.texel(pixel.x, pixel.y), debugSwitch.expected(views, t), where, 3);
        const glm::vec4 difference = glm::abs(switched.texel(pixel.x, pixel.y) - unswitched.texel(pixel.x, pixel.y));
        changed += std::max({difference.r, difference.g, difference.b}) > 10.0f / 255.0f ? 1 : 0;
    }
    EXPECT_GT(changed, 0) << "the switch should change its view";
}

INSTANTIATE_TEST_SUITE_P(Switches, DebugSwitchTest, ::testing::ValuesIn(debugSwitchCases),
                         [](const auto& info) { return std::string(info.param.uniform); });

} // namespace
