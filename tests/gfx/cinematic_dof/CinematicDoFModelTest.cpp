/*
 * Makes a fresh depth of field effect in each test and checks what surrounds its image: the pass
 * list, the offered parameters, the size and contents of the buffers, and the picking of a focus
 * point. Tests that draw set a scene, run the effect and then read its members or read its buffers
 * back. A run takes up the current window size, so buffer sizes are checked after one. A pick
 * waits in the effect until the next run turns it into a sample coordinate.
 */
#include "CinematicDoFFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using gfx::shader::UiWidget;
using korvid::test::CinematicDoFFixture;
using korvid::test::Picture;
using korvid::test::regionScene;
using korvid::test::Scene;

using CinematicDoFModelTest = CinematicDoFFixture;

TEST_F(CinematicDoFModelTest, BuildsItsPassesInOrderWithTheDebugViewsOff) {
    // The comparison fixes the order as well as the names. Of the 27 passes 12 end in "Debug",
    // "CalculateCoC Debug" with its space included, which leaves the 15 active ones counted below.
    const std::vector<std::string> expected{"CalculateFocus",
                                            "SavePrevFocus",
                                            "CalculateCoC",
                                            "CalculateCoC Debug",
                                            "CoCTile1",
                                            "CoCTile1Debug",
                                            "CoCTile2",
                                            "CoCTile2Debug",
                                            "CoCTileNeighbor",
                                            "CoCTileNeighborDebug",
                                            "CoCBlur1",
                                            "CoCBlur1Debug",
                                            "CoCBlur2",
                                            "CoCBlur2Debug",
                                            "PreBlur",
                                            "PreBlurDebug",
                                            "BokehBlur",
                                            "BokehBlurDebug",
                                            "NearBokehBlur",
                                            "NearBokehBlurDebug",
                                            "TentFilter",
                                            "TentFilterDebug",
                                            "Combiner",
                                            "CombinerDebug",
                                            "PostSmoothing1",
                                            "PostSmoothing1Debug",
                                            "PostSmoothing2AndFocusing"};
    auto effect = makeEffect();
    EXPECT_EQ(effect->getName(), "Depth of Field");
    std::vector<std::string> names;
    int active = 0;
    for (const gfx::fx::Pass& pass : effect->getWindowPasses()) {
        names.push_back(pass.name);
        active += pass.active ? 1 : 0;
        // A null program is ruled out before isValid() is called on it, and the assertion ends the
        // test at the first bad pass, naming it.
        ASSERT_TRUE(pass.shader && pass.shader->isValid()) << pass.name;
        EXPECT_EQ(pass.active, !pass.name.ends_with("Debug")) << pass.name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(active, 15);
    // Every pass has a program of its own.
    const auto& passes = effect->getWindowPasses();
    // Indices 3 and 5 are the views "CalculateCoC Debug" and "CoCTile1Debug". The programs are
    // compared by pointer, not by their source.
    EXPECT_NE(passes[3].shader, passes[5].shader);
    EXPECT_TRUE(effect->noiseTexture->loaded);
    EXPECT_EQ(effect->noiseTexture->width, 512);
    EXPECT_EQ(effect->noiseTexture->height, 512);
    EXPECT_EQ(effect->noiseTexture->format, static_cast<GLenum>(GL_RGB));
}

// One expected global uniform. The bounds are of type UniformValue rather than float because the
// checkbox row holds false and true there.
struct ParameterRow {
    const char* name;
    UniformValue defaultValue;
    UniformValue min;
    UniformValue max;
    UiWidget kind;
    float step;
};

TEST_F(CinematicDoFModelTest, OffersItsParametersWithTheirRangesAndTheCrosshairSwitch) {
    const std::vector<ParameterRow> rows{
        {"uAutoFocusSpeed", 0.25f, 0.01f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uFocusSampleCoord", glm::vec2(0.5f), 0.0f, 1.0f, UiWidget::sliderFloat2, 0.01f},
        {"uAutoLensControl", true, false, true, UiWidget::checkbox, 0.01f},
        {"uFocalLength", 100.0f, 10.0f, 300.0f, UiWidget::dragFloat, 0.25f},
        {"uFNumber", 2.8f, 1.0f, 22.0f, UiWidget::dragFloat, 0.01f},
        {"uFocusDist", 5.0f, 0.0f, 25.0f, UiWidget::dragFloat, 0.1f},
        {"uNearPlaneMaxBlur", 1.0f, 0.0f, 4.0f, UiWidget::sliderFloat, 0.01f},
        {"uFarPlaneMaxBlur", 2.0f, 0.0f, 4.0f, UiWidget::sliderFloat, 0.01f},
        {"uBlurQuality", 7.0f, 2.0f, 12.0f, UiWidget::sliderFloat, 0.01f},
        {"uBokehBusyFactor", 0.5f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightAnamorphicFactor", 1.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightAnamorphicSpreadFactor", 0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightAnamorphicAlignmentFactor", 0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightThresholdFarPlane", 0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightGainFarPlane", 0.5f, 0.0f, 5.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightThresholdNearPlane", 0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f},
        {"uHighlightGainNearPlane", 0.0f, 0.0f, 5.0f, UiWidget::sliderFloat, 0.01f},
        {"uPostBlurSmoothing", 0.0f, 0.0f, 2.0f, UiWidget::sliderFloat, 0.01f},
    };
    auto effect = makeEffect();
    const auto& globals = effect->getGlobalUniforms();
    // Equal counts together with the lookup of each row by name mean that a uniform added to the
    // effect or dropped from it fails here until the table follows.
    ASSERT_EQ(globals.size(), rows.size());
    for (const ParameterRow& row : rows) {
        SCOPED_TRACE(row.name);
        const gfx::fx::GlobalUniform& global = globals.at(row.name);
        EXPECT_EQ(global.value, row.defaultValue);
        // The current value and the default kept for the interface are separate fields; a new
        // effect must start with both equal.
        EXPECT_EQ(global.uiData.defaultValue, row.defaultValue);
        EXPECT_EQ(global.uiData.min, row.min);
        EXPECT_EQ(global.uiData.max, row.max);
        EXPECT_EQ(global.uiData.controlKind, row.kind);
        EXPECT_FLOAT_EQ(global.uiData.step, row.step);
        // The expected type is derived from the default value, so a uniform declared with another
        // type than its default fails here.
        EXPECT_EQ(global.type, gfx::shader::uniformTypeOf(row.defaultValue));
    }
    // The crosshair switch is kept among the vars and not the global uniforms, which is why the
    // table above has no row for it.
    ASSERT_EQ(effect->getVars().size(), 1u);
    const gfx::fx::Var& crosshairs = effect->getVars().at("Draw crosshairs");
    EXPECT_EQ(crosshairs.value, UniformValue(false));
    EXPECT_EQ(crosshairs.uiData.controlKind, UiWidget::checkbox);
}

// No frame is run here, so the size and the zero come from making the effect alone. One channel of
// one texel is a single float, hence index 0.
TEST_F(CinematicDoFModelTest, FocusBuffersStartClearedAtOneTexel) {
    auto effect = makeEffect();
    for (const auto& focus : {effect->focusFbo, effect->prevFocusFbo}) {
        ASSERT_TRUE(focus && focus->isValid());
        EXPECT_EQ(focus->getWidth(), 1);
        EXPECT_EQ(focus->getHeight(), 1);
        EXPECT_EQ(readFloats(*focus, 1)[0], 0.0f);
    }
}

// A pass switched off leaves its buffer as it was made for the passes after it: cleared, not
// holding what an earlier texture left in its memory (as a new texture does on most drivers).
TEST_F(CinematicDoFModelTest, EveryBufferStartsCleared) {
    setScene(regionScene());
    auto effect = makeEffect();
    for (gfx::fx::Pass& pass : effect->getWindowPasses()) {
        // With all passes off no pass draws during the run, so the values read back are those the
        // buffers were made with.
        pass.active = false;
    }
    run(*effect);
    for (const auto& buffer : effect->workingBuffers()) {
        const std::vector<float> values = readFloats(*buffer, 1);
        // NaN equals nothing, so leftover memory that reads as NaN fails the count too. std::ssize
        // gives a signed size to match the signed result of std::count.
        ASSERT_EQ(std::count(values.begin(), values.end(), 0.0f), std::ssize(values));
    }
}

// Every level above a buffer's first filled with NaN.
void spoilSmallerLevels(const FBO& buffer) {
    // NaN carries through arithmetic, so even a slight share of a spoiled level in a blend shows
    // up in the pixel.
    const std::array<float, 4> nan{NAN, NAN, NAN, NAN};
    // The length of a full mip chain: a 128 x 96 buffer gives log2(128) + 1 = 8 levels, numbered 0
    // to 7. A 1 x 1 buffer has one level, and the loop below does nothing.
    const int levels = static_cast<int>(std::log2(std::max(buffer.getWidth(), buffer.getHeight()))) + 1;
    for (int level = 1; level < levels; ++level) {
        glClearTexImage(buffer.getColorTextureId(), level, GL_RGBA, GL_FLOAT, nan.data());
    }
}

// A lookup whose level of detail comes out a little above 0 blends in the next level: no pass may
// find there anything but what a pass wrote this frame.
TEST_F(CinematicDoFModelTest, NoPassReadsALevelOfABufferThatNoPassWrote) {
    const Scene scene = regionScene();
    auto effect = makeFocusedEffect();
    useWideOpenLens(*effect);
    set(*effect, "uPostBlurSmoothing", 1.0f);
    // The frame is drawn over its input: each run starts from the scene again.
    auto frame = [&] {
        setScene(scene);
        return run(*effect);
    };
    // This frame's picture is dropped. After it the effect already holds the state of an earlier
    // frame, as it does when the spoiled frame is drawn, so the two compared frames differ in the
    // spoiling alone.
    frame();
    const Picture settled = frame();
    for (const auto& buffer : effect->workingBuffers()) {
        // A level that a pass writes again in the next run loses its NaN before use; one that is
        // read without being written keeps it and changes pixels.
        spoilSmallerLevels(*buffer);
    }
    const Picture next = frame();
    std::size_t changed = 0;
    for (std::size_t index = 0; index < settled.size(); ++index) {
        // Pixels are compared exactly. Counting them, instead of stopping at the first, shows on
        // failure how far the damage spread.
        changed += next[index] != settled[index] ? 1 : 0;
    }
    EXPECT_EQ(changed, 0u);
}

struct SizeCase {
    int width;
    int height;
};

class CinematicDoFSizeTest : public CinematicDoFFixture, public ::testing::WithParamInterface<SizeCase> {};

// Half sizes round down; the spare buffer follows the window although no pass uses it.
TEST_P(CinematicDoFSizeTest, SizesItsBuffersFromTheWindow) {
    const SizeCase size = GetParam();
    setScene(regionScene(size.width, size.height));
    auto effect = makeEffect();
    run(*effect);
    // Integer division takes 65 x 49 to 32 x 24, the same as 64 x 48, so the odd case tells
    // rounding down from rounding up.
    const int halfWidth = size.width / 2;
    const int halfHeight = size.height / 2;
    for (const auto& full : {effect->cocFbo, effect->cocTile1Fbo, effect->cocTile2Fbo, effect->cocTileNeighborFbo,
                             effect->combinerFbo, effect->postSmoothing1Fbo, effect->spareFbo, effect->outputFbo}) {
        EXPECT_EQ(full->getWidth(), size.width);
        EXPECT_EQ(full->getHeight(), size.height);
    }
    for (const auto& half : {effect->cocBlur1Fbo, effect->cocBlur2Fbo, effect->preBlurFbo, effect->bokehBlurFbo,
                             effect->nearBokehBlurFbo, effect->tentFilterFbo}) {
        EXPECT_EQ(half->getWidth(), halfWidth);
        EXPECT_EQ(half->getHeight(), halfHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CinematicDoFSizeTest, ::testing::Values(SizeCase{64, 48}, SizeCase{65, 49}),
                         [](const auto& info) {
                             // Gives the names 64x48 and 65x49; GoogleTest accepts letters, digits
                             // and underscores in them, so no other separator than a letter would
                             // do here.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// 64 and 65 both halve to 32, 48 and 49 both to 24: the half-size buffers still fit and are kept,
// while the full-size ones must be made anew.
TEST_F(CinematicDoFModelTest, GrowingAnEvenWindowByOnePixelKeepsTheHalfSizeBuffers) {
    setScene(regionScene(64, 48));
    auto effect = makeEffect();
    run(*effect);
    const auto halfBefore = effect->preBlurFbo;
    const auto fullBefore = effect->cocFbo;
    setScene(regionScene(65, 49));
    run(*effect);
    EXPECT_EQ(effect->preBlurFbo, halfBefore);
    EXPECT_NE(effect->cocFbo, fullBefore);
    EXPECT_EQ(effect->cocFbo->getWidth(), 65);
}

struct PickCase {
    const char* name;
    // Window pixels, handed to the effect in this order before a single frame is run.
    std::vector<glm::ivec2> picks;
    // The last pick divided by the window size, or the default centre where no pick counts.
    glm::vec2 expected;
};

class CinematicDoFPickTest : public CinematicDoFFixture, public ::testing::WithParamInterface<PickCase> {};

// The pick reaches the programs in the frame that follows it: the focus then jumps (speed 1) to
// the depth under the picked pixel.
TEST_P(CinematicDoFPickTest, TurnsTheLastPickIntoTheSampleCoordinateOfTheNextFrame) {
    const PickCase& pick = GetParam();
    setScene(regionScene(128, 96));
    auto effect = makeFocusedEffect();
    for (const glm::ivec2& point : pick.picks) {
        // No frame runs between the picks, so a later one replaces an earlier one that is still
        // waiting.
        effect->setFocusDistSampleByWinCoord(point.x, point.y);
    }
    run(*effect);
    EXPECT_EQ(effect->getGlobalUniforms().at("uFocusSampleCoord").value, UniformValue(pick.expected));
    // Zero stands for "no pick waiting", which is also why a pick at the origin counts as none.
    EXPECT_EQ(effect->pendingFocusSample, glm::vec2(0.0f));
    // Back from the coordinate to a pixel, for example 0.125 * 128 = 16. The minimum keeps a
    // coordinate of 1.0, which would give 128, on the last column.
    const int x = std::min(static_cast<int>(pick.expected.x * 128), 127);
    const int y = std::min(static_cast<int>(pick.expected.y * 96), 95);
    // The pixel was computed for 128 x 96, so the default scene used here must match the one set
    // above.
    const float requested = linearDepthAt(regionScene(), x, y, korvid::test::dof::focusLimit);
    // The tolerance is relative, 0.2 % of the depth: a depth of 5 allows 0.01 either way.
    EXPECT_NEAR(focusOf(*effect), requested, 2e-3f * requested);
}

// With a 128 x 96 window, {16, 72} gives 16 / 128 = 0.125 and 72 / 96 = 0.75. The origin case
// expects the untouched default of 0.5 on both axes.
INSTANTIATE_TEST_SUITE_P(Picks, CinematicDoFPickTest,
                         ::testing::Values(PickCase{"OriginIsNoPick", {{0, 0}}, {0.5f, 0.5f}},
                                           PickCase{"CentreIsHalfway", {{64, 48}}, {0.5f, 0.5f}},
                                           PickCase{"NearBlock", {{16, 72}}, {0.125f, 0.75f}},
                                           PickCase{"LastOfTwoWins", {{16, 72}, {100, 24}}, {100.0f / 128.0f, 0.25f}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
