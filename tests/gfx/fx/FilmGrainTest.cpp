/*
 * Runs the film grain effect over flat or known pictures and checks the pixels that come back.
 * Each call of the drawing helper sets the input, builds a new effect, writes its four settings
 * and returns the drawn picture, so settings cannot leak from one call to the next. The frame's
 * running time lives in the fixture and persists between calls, so grain repeats until a test
 * moves it. Exact cases compare pictures directly; the parameterised suite compares measured mean
 * and spread with values worked out on the CPU.
 */
#include "EffectFixture.h"

#include "gfx/fx/FilmGrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvid::test::colourProbe;
using korvid::test::EffectFixture;
using korvid::test::Picture;
using korvid::test::Pixel;

constexpr int side = 128;

// Field order matters: the tests fill this by position, so {0.8f, 0.6f, 0.5f, 0} means intensity,
// variance, mean, ratio.
struct GrainSettings {
    float intensity = 0.0f;
    float variance = 0.4f;
    float mean = 0.5f;
    int signalToNoise = 2;
};

class FilmGrainTest : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        // A fixed time makes the grain repeatable from run to run; it must be set after the base
        // SetUp.
        frame.runningTime = 12.5f;
    }

    // The height comes from the picture's size, so that size must be a multiple of width: 16384
    // pixels at width 128 give 128 rows, and a width equal to the size gives a single row.
    Picture grain(const Picture& input, int width, const GrainSettings& settings) {
        setInput(width, static_cast<int>(input.size()) / width, input);
        auto effect = std::make_shared<gfx::fx::FilmGrain>();
        set(*effect, "uIntensity", settings.intensity);
        set(*effect, "uVariance", settings.variance);
        set(*effect, "uMean", settings.mean);
        set(*effect, "uSignalToNoiseRatio", settings.signalToNoise);
        return run(*effect);
    }
};

// Variance 1 and ratio 0 would give strong grain, so an unchanged picture at tolerance 0 can only
// come from the zero intensity.
TEST_F(FilmGrainTest, IntensityZeroChangesNoColour) {
    const Picture input = colourProbe();
    const Picture output = grain(input, static_cast<int>(input.size()), {0.0f, 1.0f, 0.1f, 0});
    korvid::test::expectPicture(
        output, input, [](const glm::vec3& colour) { return colour; }, 0);
}

// The grain multiplies the colour, so black has to stay 0 even where mean 0 and intensity 1 double
// the average factor.
TEST_F(FilmGrainTest, BlackStaysBlack) {
    const Picture input(side * side, Pixel(0, 0, 0, 255));
    for (const Pixel& pixel : grain(input, side, {1.0f, 1.0f, 0.0f, 0})) {
        ASSERT_EQ(pixel, Pixel(0, 0, 0, 255));
    }
}

// A hand-written preset may hold ratios past the slider's 0 to 16; white's base is 0, and a
// negative power of 0 is infinite.
TEST_F(FilmGrainTest, ARatioPastTheSlidersRangeGrainsAsItsNearestEnd) {
    Picture input;
    for (int i = 0; i < side * side; ++i) {
        // White, black and mid-grey alternate because the ratio is the exponent of |1 - level|:
        // the bases are 0, 1 and about 0.498, which react differently to a ratio that is not
        // limited.
        const std::uint8_t level = i % 3 == 0 ? 255 : (i % 3 == 1 ? 0 : 128);
        input.emplace_back(level, level, level, 255);
    }
    const struct {
        int ratio;
        int sliderEnd;
    } cases[] = {{-1, 0}, {-16, 0}, {17, 16}, {1000, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(grain(input, side, {0.8f, 0.6f, 0.5f, c.ratio}), grain(input, side, {0.8f, 0.6f, 0.5f, c.sliderEnd}));
    }
}

TEST_F(FilmGrainTest, SameTimeGivesTheSamePictureAndAnotherTimeMovesTheGrain) {
    const Picture input(side * side, Pixel(128, 128, 128, 255));
    // Ratio 0 leaves the grain undamped, so a change of time is plain to see on mid-grey.
    const GrainSettings settings{0.8f, 0.6f, 0.5f, 0};
    const Picture first = grain(input, side, settings);
    EXPECT_EQ(grain(input, side, settings), first);
    frame.runningTime = 12.75f;
    EXPECT_NE(grain(input, side, settings), first);
}

struct Statistics {
    double mean;
    double deviation;
};

// The deviation is the root of the mean square less the squared mean, in units of 0..1. The
// picture must not be empty, as both sums are divided by its size.
Statistics redStatistics(const Picture& pixels) {
    double sum = 0;
    double squares = 0;
    for (const Pixel& pixel : pixels) {
        sum += pixel.r / 255.0;
        squares += (pixel.r / 255.0) * (pixel.r / 255.0);
    }
    const double mean = sum / pixels.size();
    return {mean, std::sqrt(squares / pixels.size() - mean * mean)};
}

struct GrainCase {
    int level;
    GrainSettings settings;
};

// Over 16384 pixels of one grey: the factor's mean is 1 + intensity * (1 - 2 * mean), and its
// spread 2 * intensity * variance^2 * stn times the Gaussian's deviation 1/sqrt(2). Bounds: the
// mean within 1 % plus half an 8-bit step, the spread within 10 %. The settings keep even the
// largest deviate the hash can give (sqrt(-ln 0.0001)) inside 0..1, so no clamping skews them.
class FilmGrainStatisticsTest : public FilmGrainTest, public ::testing::WithParamInterface<GrainCase> {};

TEST_P(FilmGrainStatisticsTest, MeanAndSpreadFollowTheSettings) {
    const GrainCase& grainCase = GetParam();
    const GrainSettings& settings = grainCase.settings;
    const Picture input(side * side, Pixel(grainCase.level, grainCase.level, grainCase.level, 255));
    const Statistics measured = redStatistics(grain(input, side, settings));
    const double level = grainCase.level / 255.0;
    // Brighter pixels get less grain: level 50 at ratio 4 gives (1 - 0.196)^4, about 0.418.
    const double stn = settings.signalToNoise == 0 ? 1.0 : std::pow(std::abs(1.0 - level), settings.signalToNoise);
    // Level 100 with intensity 0.5 and mean 0.3 gives 0.392 * (1 + 0.5 * 0.4) = 0.471; a mean of
    // 0.5 keeps the average level.
    const double expectedMean = level * (1 + settings.intensity * (1 - 2 * settings.mean));
    const double expectedDeviation =
        level * 2 * settings.intensity * settings.variance * settings.variance * stn / std::sqrt(2.0);
    EXPECT_NEAR(measured.mean, expectedMean, 0.01 * expectedMean + 0.5 / 255);
    EXPECT_NEAR(measured.deviation, expectedDeviation, 0.1 * expectedDeviation);
}

// Means of 0.3 and 0.7 shift the average up and down, and the last two cases bring in the damping
// with ratios 4 and 1.
INSTANTIATE_TEST_SUITE_P(Settings, FilmGrainStatisticsTest,
                         ::testing::Values(GrainCase{128, {0.5f, 0.4f, 0.5f, 0}}, GrainCase{128, {1.0f, 0.4f, 0.5f, 0}},
                                           GrainCase{100, {0.5f, 0.4f, 0.3f, 0}}, GrainCase{160, {0.4f, 0.5f, 0.7f, 0}},
                                           GrainCase{50, {1.0f, 0.6f, 0.5f, 4}},
                                           GrainCase{100, {1.0f, 0.5f, 0.5f, 1}}));

} // namespace
