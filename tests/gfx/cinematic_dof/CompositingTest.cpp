#include "CinematicDoFFixture.h"

#include "fixtures/UiDrawingStack.h"
#include "foundation/Logger.h"
#include "foundation/TemporaryFolder.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using korvid::test::CinematicDoFFixture;
using korvid::test::inNearBlock;
using korvid::test::isRed;
using korvid::test::makeScene;
using korvid::test::Picture;
using korvid::test::Pixel;
using korvid::test::regionScene;
using korvid::test::Scene;

// Chebyshev distance in pixels from the near block (x 8..31, y 60..83).
int distanceToNearBlock(int x, int y) {
    const int dx = std::max({8 - x, x - 31, 0});
    const int dy = std::max({60 - y, y - 83, 0});
    return std::max(dx, dy);
}

bool inFocus(const Scene& scene, int x, int y) {
    return scene.distanceAt(x, y) == korvid::test::focusDistance;
}

using CompositingTest = CinematicDoFFixture;

TEST_F(CompositingTest, WithTheLastPassOffTheFrameIsUnchangedBitForBit) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeEffect();
    effect->setPassActive("PostSmoothing2AndFocusing", false);
    EXPECT_EQ(run(*effect), scene.colours);
}

class InFocusTest : public CinematicDoFFixture, public ::testing::WithParamInterface<float> {};

// Far from the near plane nothing is laid over a sharp pixel, whatever the smoothing.
TEST_P(InFocusTest, SharpPixelsAwayFromTheNearPlaneKeepTheirColourExactly) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeFocusedEffect();
    set(*effect, "uPostBlurSmoothing", GetParam());
    const Picture output = run(*effect);
    int checked = 0;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            if (inFocus(scene, x, y) && distanceToNearBlock(x, y) > 40) {
                const std::size_t index = static_cast<std::size_t>(y) * scene.width + x;
                ASSERT_EQ(output[index], scene.colours[index]) << "pixel " << x << ", " << y;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(Smoothing, InFocusTest, ::testing::Values(0.0f, 0.005f, 1.5f),
                         [](const auto& info) { return "Smoothing" + std::to_string(info.index); });

// Below its threshold the smoothing returns its input: blurred pixels show the combined image
// with only the dither, at most half an 8-bit step either way.
TEST_F(CompositingTest, UnsmoothedBlurredPixelsAreTheCombinedImageDithered) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeFocusedEffect();
    useWideOpenLens(*effect);
    set(*effect, "uPostBlurSmoothing", 0.005f);
    const Picture output = run(*effect);
    const std::vector<float> combined = readFloats(*effect->combinerFbo, 4);
    const std::vector<float> coc = readFloats(*effect->cocFbo, 1);
    int blurred = 0;
    int changed = 0;
    for (std::size_t index = 0; index < output.size(); ++index) {
        if (std::abs(coc[index]) < 0.25f) {
            continue;
        }
        for (int channel = 0; channel < 3; ++channel) {
            const float reference = std::clamp(combined[4 * index + channel], 0.0f, 1.0f) * 255.0f;
            // Half a step of dither and half a step of rounding, with some room for the GPU's own.
            ASSERT_NEAR(output[index][channel], reference, 1.5f) << "pixel " << index << " channel " << channel;
        }
        ++blurred;
        changed += output[index] != scene.colours[index] ? 1 : 0;
    }
    EXPECT_GT(blurred, 2000);
    EXPECT_GT(changed, blurred / 2) << "the far plane and the near block should be blurred";
}

// The near layer covers the near block and, through the blurred near circle of confusion, the
// sharp pixels beside it.
TEST_F(CompositingTest, NearPlaneIsBlurredAndSpillsOverTheSharpPixelsBesideIt) {
    const Scene scene = regionScene();
    setScene(scene);
    auto effect = makeFocusedEffect();
    useWideOpenLens(*effect);
    const Picture output = run(*effect);
    auto changedIn = [&](int left, int right, int bottom, int top) {
        int changed = 0;
        for (int y = bottom; y < top; ++y) {
            for (int x = left; x < right; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * scene.width + x;
                changed += output[index] != scene.colours[index] ? 1 : 0;
            }
        }
        return changed;
    };
    EXPECT_GT(changedIn(12, 28, 64, 80), 16 * 16 * 9 / 10) << "inside the near block";
    EXPECT_GT(changedIn(32, 36, 64, 80), 4 * 16 * 9 / 10) << "the sharp pixels right of the near block";
}

// Every blur averages one colour to that colour. The far plane begins between full rows 65 and
// 66, so that in the half-size passes a near row (which returns early from the far blur) and a far
// row share each 2 x 2 block of pixels; the far row's taps must still read the circle of
// confusion at their own level of detail, not at a coarse one where the larger near plane makes
// them count as near and leave the pixel black.
TEST_F(CompositingTest, AOneColourFrameKeepsItsColourWhereTheFarPlaneMeetsTheNearPlane) {
    constexpr int farRows = 66;
    Scene scene = makeScene(128, 96, [](int x, int y) {
        if (y >= farRows) {
            return korvid::test::farDistance;
        }
        const bool focusBlock = x >= 56 && x < 72 && y >= 40 && y < 56;
        return focusBlock ? korvid::test::focusDistance : korvid::test::nearDistance;
    });
    const Pixel colour(150, 120, 90, 255);
    std::fill(scene.colours.begin(), scene.colours.end(), colour);
    setScene(scene);
    auto effect = makeFocusedEffect();
    useWideOpenLens(*effect);
    const Picture output = run(*effect);
    for (std::size_t index = 0; index < output.size(); ++index) {
        for (int channel = 0; channel < 3; ++channel) {
            // The dither, rounding and the pixel's own small weight in the disc blurs.
            ASSERT_NEAR(output[index][channel], colour[channel], 3)
                << "pixel " << index % scene.width << ", " << index / scene.width << " channel " << channel;
        }
    }
}

// The near blur averages the colours within its disc. Around the near block everything is one
// colour and only the right half of the frame, far beyond the disc, is white: where the blurred
// near circle of confusion fades out, beside pixels that return early, the taps must still read
// at their own level of detail and not bring in the frame's average.
TEST_F(CompositingTest, TheNearBlurAroundTheNearBlockTakesNoColourFromBeyondItsDisc) {
    Scene scene = regionScene();
    const Pixel colour(150, 120, 90, 255);
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            scene.colours[static_cast<std::size_t>(y) * scene.width + x] =
                x < scene.width / 2 ? colour : Pixel(255, 255, 255, 255);
        }
    }
    setScene(scene);
    auto effect = makeFocusedEffect();
    useWideOpenLens(*effect);
    run(*effect);
    const FBO& nearLayer = *effect->nearBokehBlurFbo;
    const std::vector<float> nearColours = readFloats(nearLayer, 4);
    for (int y = 0; y < nearLayer.getHeight(); ++y) {
        // Half-size pixels left of x 24 lie 16 window pixels or more from the white half.
        for (int x = 0; x < 24; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * nearLayer.getWidth() + x;
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_NEAR(nearColours[4 * index + channel] * 255.0f, colour[channel], 1.5f)
                    << "half-size pixel " << x << ", " << y << " channel " << channel;
            }
        }
    }
}

class CrosshairTest : public CinematicDoFFixture {
protected:
    static constexpr int width = 64;
    static constexpr int height = 48;

    void SetUp() override {
        CinematicDoFFixture::SetUp();
        drawing = std::make_unique<korvid::test::UiDrawingStack>(width, height, nullptr);
        params.api = &drawing->table;
        setScene(regionScene(width, height));
    }
    void TearDown() override {
        drawing.reset();
        CinematicDoFFixture::TearDown();
    }

    // The red pixels, each within a pixel of the crosshair's arms around `centre`.
    static int crosshairPixels(const Picture& output, glm::ivec2 centre) {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!isRed(output[static_cast<std::size_t>(y) * width + x])) {
                    continue;
                }
                const glm::ivec2 offset = glm::ivec2(x, y) - centre;
                const bool onVertical = offset.x >= -1 && offset.x <= 0 && std::abs(offset.y) <= 10;
                const bool onHorizontal = offset.y >= -1 && offset.y <= 0 && std::abs(offset.x) <= 10;
                EXPECT_TRUE(onVertical || onHorizontal) << "red pixel " << x << ", " << y;
                ++count;
            }
        }
        return count;
    }

    std::unique_ptr<korvid::test::UiDrawingStack> drawing;
};

TEST_F(CrosshairTest, DrawsRedArmsOfTenPixelsAtTheSamplePointOnlyWhenSwitchedOn) {
    auto effect = makeEffect();
    EXPECT_EQ(crosshairPixels(run(*effect), {32, 24}), 0);
    effect->getVars().at("Draw crosshairs").value = true;
    EXPECT_GE(crosshairPixels(run(*effect), {32, 24}), 36);
    effect->setFocusDistSampleByWinCoord(16, 12);
    EXPECT_GE(crosshairPixels(run(*effect), {16, 12}), 36);
}

TEST_F(CrosshairTest, ASampleCoordinateHoldingOneNumberServesBothAxes) {
    auto effect = makeEffect();
    effect->getVars().at("Draw crosshairs").value = 1;
    effect->getGlobalUniforms().at("uFocusSampleCoord").value = 0.25;
    EXPECT_GE(crosshairPixels(run(*effect), {16, 12}), 36);
    effect->getGlobalUniforms().at("uFocusSampleCoord").value = glm::vec3(0.5f);
    EXPECT_EQ(crosshairPixels(run(*effect), {32, 24}), 0);
}

struct ColourCopyCase {
    const char* name;
    std::vector<std::string> switchedOn;
    std::vector<std::string> switchedOff;
};

class ColourCopyTest : public CinematicDoFFixture, public ::testing::WithParamInterface<ColourCopyCase> {};

TEST_P(ColourCopyTest, IsGivenBackWhenThePassesAreDone) {
    setScene(regionScene(64, 48));
    auto effect = makeEffect();
    for (const std::string& passName : GetParam().switchedOn) {
        effect->setPassActive(passName, true);
    }
    for (const std::string& passName : GetParam().switchedOff) {
        effect->setPassActive(passName, false);
    }
    const std::shared_ptr<FBO> chainCopy = objects.colorCopy;
    run(*effect);
    EXPECT_EQ(objects.colorCopy, chainCopy);
}

INSTANTIATE_TEST_SUITE_P(Passes, ColourCopyTest,
                         ::testing::Values(ColourCopyCase{"AllWorkingPasses", {}, {}},
                                           ColourCopyCase{"LastPassOff", {}, {"PostSmoothing2AndFocusing"}},
                                           ColourCopyCase{"DebugView", {"PreBlurDebug"}, {"PostSmoothing2AndFocusing"}},
                                           ColourCopyCase{"PreBlurOff", {}, {"PreBlur"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositingTest, TheNextEffectInTheChainReadsTheDepthOfFieldsResult) {
    const Scene scene = regionScene(64, 48);
    setScene(scene);
    auto effect = makeEffect();
    effect->setPassActive("CalculateCoC Debug", true);
    effect->setPassActive("PostSmoothing2AndFocusing", false);
    const Picture coCView = run(*effect);
    ASSERT_NE(coCView, scene.colours);
    auto sepia = std::make_shared<gfx::fx::Sepia>();
    set(*sepia, "uIntensity", 1.0f);
    const Picture chained = run(*sepia);
    korvid::test::expectPicture(
        chained, coCView,
        [](const glm::vec3& colour) {
            return colour + (colour * glm::vec3(0.4235f, 0.3294f, 0.2509f) * 2.55f - colour);
        },
        1);
}

class FrameLeftUnchangedTest : public CinematicDoFFixture {
protected:
    void SetUp() override {
        CinematicDoFFixture::SetUp();
        logger::instance().init(logFolder.path(), logger::Level::debug);
    }
    void TearDown() override {
        logger::instance().teardown();
        CinematicDoFFixture::TearDown();
    }

    std::size_t logCount(const std::string& part) {
        const std::string text = korvid::test::readFile(logger::instance().currentLogFile());
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    static std::shared_ptr<gfx::shader::Shader> brokenProgram() {
        return std::make_shared<gfx::shader::Shader>("broken", korvid::glsl::gfx::fx::shaders::color_effect_vert,
                                                     "#version 460\nout vec4 o;\nvoid main() { o = nope; }\n",
                                                     gfx::shader::UniformList{});
    }

    static void breakPass(gfx::fx::Effect& effect, const std::string& passName) {
        for (gfx::fx::Pass& pass : effect.getWindowPasses()) {
            if (pass.name == passName) {
                pass.shader = brokenProgram();
            }
        }
    }

    // The circle of confusion's view in place of the result, so that a run shows.
    std::shared_ptr<korvid::test::ProbedCinematicDoF> makeVisibleEffect() {
        auto effect = makeEffect();
        effect->setPassActive("CalculateCoC Debug", true);
        effect->setPassActive("PostSmoothing2AndFocusing", false);
        return effect;
    }

    korvid::test::TemporaryFolder logFolder;
    const Scene scene = regionScene(64, 48);
};

TEST_F(FrameLeftUnchangedTest, WhileThereIsNoDepthCopy) {
    setScene(scene);
    objects.depthCopy.reset();
    auto effect = makeVisibleEffect();
    effect->setFocusDistSampleByWinCoord(10, 10);
    EXPECT_EQ(run(*effect), scene.colours);
    EXPECT_EQ(effect->pendingFocusSample, glm::vec2(10.0f)) << "the pick waits for a frame that runs";
}

TEST_F(FrameLeftUnchangedTest, WhenAWorkingProgramDidNotBuildAndSaysSoOnce) {
    setScene(scene);
    auto effect = makeVisibleEffect();
    breakPass(*effect, "BokehBlur");
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        EXPECT_EQ(run(*effect), scene.colours);
    }
    EXPECT_EQ(logCount("the program of pass BokehBlur did not build"), 1u);
    // Switched off, a working pass still leaves later passes reading stale buffers.
    effect->setPassActive("BokehBlur", false);
    EXPECT_EQ(run(*effect), scene.colours);
}

TEST_F(FrameLeftUnchangedTest, NotForABrokenDebugViewThatIsOff) {
    setScene(scene);
    auto effect = makeVisibleEffect();
    breakPass(*effect, "CombinerDebug");
    EXPECT_NE(run(*effect), scene.colours);
    setScene(scene);
    effect->setPassActive("CombinerDebug", true);
    EXPECT_EQ(run(*effect), scene.colours);
}

} // namespace
