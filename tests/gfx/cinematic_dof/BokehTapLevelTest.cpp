// The far and near bokeh blurs read every tap at one level of detail for the whole draw, worked
// out from the textures' sizes, where the sampler would pick a level per pixel from the pixel's
// footprint. Both depths of field are drawn within one run on simhost's landscape and compared
// value by value; the figures are printed, and the single level must stay within a step of the
// sampler's in a few values.
#include "fixtures/BokehTapLevel.h"
#include "fixtures/SimhostFixture.h"
#include "fixtures/WindowPhaseStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using gfx::shader::cinematic_dof::TapLevel;

struct FrameCase {
    int width;
    int height;
    float blurQuality;
};

void PrintTo(const FrameCase& frame, std::ostream* out) {
    *out << frame.width << "x" << frame.height << " quality " << frame.blurQuality;
}

// How far apart two frames are, over their colour values (alpha left out).
struct Difference {
    int largest = 0;
    std::size_t values = 0;
    std::size_t compared = 0;
};

Difference differenceOf(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second) {
    Difference difference;
    for (std::size_t at = 0; at < first.size() && at < second.size(); ++at) {
        if (at % 4 == 3) {
            continue;
        }
        const int step = std::abs(static_cast<int>(first[at]) - static_cast<int>(second[at]));
        difference.largest = std::max(difference.largest, step);
        difference.values += step > 0 ? 1 : 0;
        ++difference.compared;
    }
    return difference;
}

class BokehTapLevelTest : public korvid::test::SimhostFixture, public testing::WithParamInterface<FrameCase> {
protected:
    static void SetUpTestSuite() {
        startHost("bokeh-tap-level",
                  [](simhost::HostOptions& options) { options.scene = simhost::SceneKind::landscape; });
    }

    // The landscape's frame under the depth of field, its focus settled, with the bokeh blurs
    // built to read their taps at this level.
    std::vector<std::uint8_t> frameWith(TapLevel level) {
        auto effect = korvid::test::depthOfFieldWithTapLevel(level);
        set(*effect, "uAutoFocusSpeed", 1.0f);
        set(*effect, "uBlurQuality", GetParam().blurQuality);
        auto chain = asPlugin([&effect] {
            return std::make_unique<korvid::test::WindowPhaseStandIn>(
                [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
        });
        host().runFrames(3);
        std::vector<std::uint8_t> frame = host().readPixels();
        asPlugin([&] { chain.reset(); });
        return frame;
    }

    static void set(gfx::fx::Effect& effect, const std::string& name, float value) {
        gfx::fx::GlobalUniform& uniform = effect.getGlobalUniforms().at(name);
        uniform.value = value;
        uniform.push();
    }
};

TEST_P(BokehTapLevelTest, TheSingleLevelStaysWithinAStepOfTheSamplersLevelPerPixel) {
    host().resize(GetParam().width, GetParam().height);
    host().runFrame();
    const std::vector<std::uint8_t> withoutEffect = host().readPixels();
    const std::vector<std::uint8_t> shipped = frameWith(TapLevel::oneForTheDraw);
    const std::vector<std::uint8_t> perPixel = frameWith(TapLevel::perPixel);
    ASSERT_EQ(shipped.size(), perPixel.size());
    ASSERT_GT(differenceOf(shipped, withoutEffect).values, shipped.size() / 8) << "the depth of field blurred nothing";

    const Difference difference = differenceOf(shipped, perPixel);
    std::printf("Bokeh tap level at %dx%d, blur quality %g: largest difference %d, %zu of %zu values differ\n",
                GetParam().width, GetParam().height, GetParam().blurQuality, difference.largest, difference.values,
                difference.compared);
    // A level off by one anywhere would blur or sharpen whole areas, many steps at a time.
    EXPECT_LE(difference.largest, 1);
    EXPECT_LE(difference.values, difference.compared / 10000);
}

INSTANTIATE_TEST_SUITE_P(Frames, BokehTapLevelTest,
                         testing::Values(FrameCase{1280, 720, 5.0f}, FrameCase{1280, 720, 7.0f},
                                         FrameCase{1920, 1080, 5.0f}, FrameCase{1920, 1080, 7.0f}),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    "Quality" + std::to_string(static_cast<int>(info.param.blurQuality));
                         });

} // namespace
