/*
 * Drives the effect's parameters to the ends of their ranges, one at a time and all together, and
 * checks that the buffers it reads back hold neither infinities nor NaNs. The case list crosses
 * two frame sizes with both range ends, and each case becomes a test of its own. A test sets the
 * scene first, then writes and pushes the uniforms, then draws and reads back.
 */
#include "CinematicDoFFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using korvid::test::CinematicDoFFixture;
using korvid::test::regionScene;

enum class End { min, max };

struct ExtremeCase {
    std::string parameter; // empty: every parameter at that end
    End end;
    int width;
    int height;
};

// GoogleTest needs unique names made of letters, digits and underscores; the size is part of the
// name because both sizes repeat the same parameters, as in EveryMin_64x48 and EveryMin_63x47.
std::string caseName(const ExtremeCase& extreme) {
    return (extreme.parameter.empty() ? std::string("Every") : extreme.parameter) +
           (extreme.end == End::min ? "Min" : "Max") + "_" + std::to_string(extreme.width) + "x" +
           std::to_string(extreme.height);
}

// With N parameter names this gives 4 * (N + 1) cases: two sizes, two ends, and for each pair one
// case for all parameters plus one per name.
std::vector<ExtremeCase> extremeCases() {
    std::vector<ExtremeCase> cases;
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{63, 47}}) {
        for (End end : {End::min, End::max}) {
            cases.push_back({"", end, width, height});
            for (const char* name : korvid::test::parameterNames) {
                cases.push_back({name, end, width, height});
            }
        }
    }
    return cases;
}

class ExtremeValuesTest : public CinematicDoFFixture, public ::testing::WithParamInterface<ExtremeCase> {};

// Odd sizes put a half-size texel exactly on the screen's centre, where the bokeh has no
// direction.
TEST_P(ExtremeValuesTest, NoBufferHoldsANonFiniteValue) {
    const ExtremeCase& extreme = GetParam();
    setScene(regionScene(extreme.width, extreme.height));
    auto effect = makeEffect();
    for (auto& [name, global] : effect->getGlobalUniforms()) {
        if (extreme.parameter.empty() || extreme.parameter == name) {
            global.value = extreme.end == End::min ? global.uiData.min : global.uiData.max;
            // The range ends are scalars but this uniform is a vec2, so both components take the
            // same end. The conversion has to come before the push.
            if (name == "uFocusSampleCoord") {
                global.value = glm::vec2(gfx::shader::numericAs<float>(global.value).value());
            }
            global.push();
        }
    }
    // The second frame starts from the focus that the first one stored, so a bad value carried
    // from frame to frame shows up too.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        run(*effect);
    }
    // The number beside each buffer is how many channels to read per texel.
    const std::vector<std::pair<const char*, std::pair<const std::shared_ptr<FBO>*, int>>> buffers{
        {"focus", {&effect->focusFbo, 1}},
        {"coc", {&effect->cocFbo, 1}},
        {"cocTile1", {&effect->cocTile1Fbo, 1}},
        {"cocTile2", {&effect->cocTile2Fbo, 1}},
        {"cocTileNeighbor", {&effect->cocTileNeighborFbo, 1}},
        {"cocBlur1", {&effect->cocBlur1Fbo, 1}},
        {"cocBlur2", {&effect->cocBlur2Fbo, 2}},
        {"preBlur", {&effect->preBlurFbo, 4}},
        {"bokehBlur", {&effect->bokehBlurFbo, 4}},
        {"nearBokehBlur", {&effect->nearBokehBlurFbo, 4}},
        {"tentFilter", {&effect->tentFilterFbo, 4}},
        {"combiner", {&effect->combinerFbo, 4}},
        {"postSmoothing1", {&effect->postSmoothing1Fbo, 4}},
    };
    for (const auto& [bufferName, buffer] : buffers) {
        const std::vector<float> values = readFloats(**buffer.first, buffer.second);
        for (std::size_t index = 0; index < values.size(); ++index) {
            // Channels lie interleaved, so in a four-channel buffer index 10 is reported as texel
            // 2, channel 2.
            ASSERT_TRUE(std::isfinite(values[index]))
                << bufferName << " texel " << index / buffer.second << " channel " << index % buffer.second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ExtremeValuesTest, ::testing::ValuesIn(extremeCases()),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
