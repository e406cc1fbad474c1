#include "kwui/Slider.h"
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Container.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

// A slider 200 x 20 drawn with its left edge at x = 50.
class SliderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        slider.sizeOverride = Constraints{200, 20, 200, 20};
        slider.minValue = 0;
        slider.maxValue = 2;
        slider.onValueChanged = [this](float value) { reported.push_back(value); };
        layOutAndDraw();
    }
    void layOutAndDraw(float scale = 1.0f) {
        slider.layout(Constraints{0, 0, 1000, 1000}, scale);
        recorder.commands.clear();
        slider.draw({50, 0}, recorder.params);
    }

    kwui::Slider slider;
    korvid::test::RecordingDrawApi recorder;
    std::vector<float> reported;
};

TEST_F(SliderFixture, RangeLengthAndPressMapping) {
    EXPECT_FLOAT_EQ(slider.getSliderRangeLength(), 152);
    EXPECT_EQ(slider.leftMouseButtonChanged(150, 10, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_FLOAT_EQ(slider.normalizedValue, 0.5f);
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    EXPECT_EQ(reported, std::vector<float>{1.0f});
}

struct PressCase {
    const char* name;
    float minValue, maxValue, pressX;
    float expectedValue;
};

class SliderPress : public SliderFixture, public ::testing::WithParamInterface<PressCase> {};

TEST_P(SliderPress, MapsThePointerClampedToTheTrack) {
    const PressCase& c = GetParam();
    slider.minValue = c.minValue;
    slider.maxValue = c.maxValue;
    slider.normalizedValue = 0.5f; // keep the knob away from the pressed points
    layOutAndDraw();
    slider.leftMouseButtonChanged(c.pressX, 10, MouseBtnState::Down);
    EXPECT_FLOAT_EQ(slider.value, c.expectedValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderPress,
                         ::testing::Values(PressCase{"leftOfTrack", 0, 2, 55, 0.0f},
                                           PressCase{"rightOfEnd", 0, 2, 245, 2.0f},
                                           // t = 0.25 on a reversed range.
                                           PressCase{"reversedRange", 160, 10, 50 + 24 + 38, 122.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderFixture, PressOnKnobKeepsTheValueAndTheNextMoveCentresIt) {
    slider.normalizedValue = 0.25f;
    slider.value = 0.5f;
    layOutAndDraw();
    const glm::vec4 knob = slider.getSliderIndicatorDrawRect();
    EXPECT_EQ(knob, glm::vec4(50 + 16 + 38, 0, 16, 20));
    EXPECT_EQ(slider.leftMouseButtonChanged(knob.x + 1, 10, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_FLOAT_EQ(slider.value, 0.5f);
    EXPECT_TRUE(reported.empty());

    EXPECT_EQ(slider.mousePositionChanged(150, 10), HandleResult::Handled);
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    slider.mousePositionChanged(150, 10);
    EXPECT_EQ(reported, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(SliderFixture, ReleaseEndsTheCaptureWithoutReporting) {
    EXPECT_EQ(slider.leftMouseButtonChanged(150, 10, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(slider.leftMouseButtonChanged(150, 10, MouseBtnState::Drag), HandleResult::Handled);
    EXPECT_TRUE(reported.empty());
    slider.mousePositionChanged(200, 10);
    EXPECT_TRUE(reported.empty());
}

TEST(SliderInAHiddenLayout, TheReleaseStillEndsTheDrag) {
    auto container = std::make_shared<kwui::Container>();
    auto slider = std::make_shared<kwui::Slider>();
    slider->sizeOverride = Constraints{200, 20, 200, 20};
    slider->maxValue = 2;
    std::vector<float> reported;
    slider->onValueChanged = [&](float value) { reported.push_back(value); };
    container->addChild(slider);
    container->layout(Constraints{0, 0, 1000, 1000}, 1.0f);
    korvid::test::RecordingDrawApi recorder;
    container->draw({0, 0}, recorder.params);
    ASSERT_EQ(container->leftMouseButtonChanged(100, 10, MouseBtnState::Down), HandleResult::Capture);
    ASSERT_EQ(reported, std::vector<float>{1.0f});

    container->setVisibility(false);
    EXPECT_EQ(container->leftMouseButtonChanged(600, 600, MouseBtnState::Up), HandleResult::Release);
    EXPECT_FALSE(slider->leftPressed);
    // Children of a hidden layout still see moves; with no button held this one must not slide.
    container->mousePositionChanged(170, 10);
    container->setVisibility(true);
    container->mousePositionChanged(30, 10);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_EQ(reported, std::vector<float>{1.0f});
}

TEST_F(SliderFixture, DrawsStoppersAndKnobOnItsLayer) {
    slider.setZOrder(5);
    slider.normalizedValue = 1.0f;
    layOutAndDraw();
    ASSERT_EQ(recorder.commands.size(), 2u);
    const auto& stoppers = recorder.commands[0];
    EXPECT_EQ(stoppers.layer, 5u);
    EXPECT_EQ(stoppers.vertices,
              (std::vector<glm::vec2>{{50, 0}, {66, 0}, {66, 20}, {50, 20}, {234, 0}, {250, 0}, {250, 20}, {234, 20}}));
    EXPECT_EQ(stoppers.indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
    EXPECT_EQ(stoppers.color, glm::vec4(0.158f, 0.41f, 0.07f, 1));
    // At t = 1 the knob ends exactly at the right stopper's inner edge.
    const auto& knob = recorder.commands[1];
    EXPECT_EQ(knob.vertices, (std::vector<glm::vec2>{{218, 0}, {234, 0}, {234, 20}, {218, 20}}));
    EXPECT_EQ(knob.color, glm::vec4(0.85f, 0.85f, 0.85f, 1));
}

TEST_F(SliderFixture, ScaleWidensStoppersButNotTheHalfKnobOfTheMapping) {
    layOutAndDraw(2.0f); // 400 wide, stoppers and knob 32: range 304
    EXPECT_FLOAT_EQ(slider.getSliderRangeLength(), 304);
    slider.leftMouseButtonChanged(50 + 32 + 8 + 152, 10, MouseBtnState::Down);
    EXPECT_FLOAT_EQ(slider.normalizedValue, 0.5f);
}

TEST_F(SliderFixture, TrackWithoutLengthKeepsItsValue) {
    for (float width : {48.0f, 30.0f}) {
        slider.sizeOverride = Constraints{width, 20, width, 20};
        slider.dirty = true;
        slider.value = 0.7f;
        slider.normalizedValue = 0.35f;
        layOutAndDraw();
        EXPECT_EQ(slider.leftMouseButtonChanged(60, 10, MouseBtnState::Down), HandleResult::Capture);
        slider.mousePositionChanged(70, 10);
        EXPECT_FLOAT_EQ(slider.value, 0.7f) << width;
        EXPECT_FLOAT_EQ(slider.normalizedValue, 0.35f) << width;
        slider.leftMouseButtonChanged(70, 10, MouseBtnState::Up);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(SliderFixture, HiddenDrawsNothing) {
    slider.setVisibility(false);
    layOutAndDraw();
    EXPECT_TRUE(recorder.commands.empty());
}

} // namespace
