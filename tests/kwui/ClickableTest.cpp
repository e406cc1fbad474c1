/*
 * Drives clickable widgets with mouse events and records which callbacks run, then checks the
 * colours, sizes and draw commands they produce. Events go either straight to a circle or through
 * a container, which passes them to the child under the point and holds a capture from press to
 * release. Hit tests rely on drawRect, so tests set it by hand instead of running a layout.
 * Drawing goes to a recording API whose command list is inspected afterwards.
 */
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Button.h"
#include "kwui/Circle.h"
#include "kwui/Container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

// Each callback appends its name and a space, so one string shows both order and number of calls.
// The lambdas capture this, so the log must stay at its address while the widget can still call
// them.
struct ClickLog {
    std::string calls;
    void wire(kwui::IClickable& clickable) {
        clickable.onPress = [this] { calls += "press "; };
        clickable.onClick = [this] { calls += "click "; };
        clickable.onRelease = [this] { calls += "release "; };
    }
};

// The rectangle is x, y, width, height: {80, 80, 10, 10} is hit at (85, 85).
std::shared_ptr<kwui::Circle> circleAt(glm::vec4 rect) {
    auto circle = std::make_shared<kwui::Circle>();
    circle->drawRect = rect;
    return circle;
}

// The return values are the capture protocol: Down asks the parent to capture, and Up tells it to
// let go.
TEST(Clickable, ClickInsideRunsPressThenClickThenRelease) {
    auto circle = circleAt({0, 0, 10, 10});
    ClickLog log;
    log.wire(*circle);
    EXPECT_EQ(circle->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_EQ(circle->leftMouseButtonChanged(5, 5, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(log.calls, "press click release ");
}

// The point (50, 50) is inside the container but off the circle. The release still reaches the
// circle through the capture, ends it, and runs neither onClick nor onRelease. A capture that
// stayed held would tie later events to this circle.
TEST(Clickable, ReleaseOutsideEndsTheCaptureWithoutCallbacks) {
    auto container = std::make_shared<kwui::Container>();
    container->drawRect = {0, 0, 100, 100};
    auto circle = circleAt({0, 0, 10, 10});
    container->addChild(circle);
    ClickLog log;
    log.wire(*circle);
    container->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    EXPECT_EQ(container->leftMouseButtonChanged(50, 50, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(log.calls, "press ");
    EXPECT_FALSE(container->leftCapture.held());
}

// Only a press and a release both on the widget click it. A release whose press went elsewhere
// (to nothing, or to another clickable) does nothing, as a stray release must never quit or hide.
TEST(Clickable, FiresOnlyForAPressAndAReleaseOfTheLeftButtonBothOnIt) {
    const glm::vec2 on{5, 5};
    const glm::vec2 empty{50, 50};
    const glm::vec2 other{85, 85};
    const struct {
        const char* name;
        glm::vec2 pressAt;
        glm::vec2 releaseAt;
        const char* calls;
    } cases[] = {{"press and release on it", on, on, "press click release "},
                 {"press on nothing, release on it", empty, on, ""},
                 {"press on another, release on it", other, on, ""},
                 {"press on it, release elsewhere", on, empty, "press "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each row keeps a capture or pressed state from leaking into the next
        // one. The log is wired to the first circle alone, so the second one at (80, 80) can take
        // a press without leaving a trace.
        auto container = std::make_shared<kwui::Container>();
        container->drawRect = {0, 0, 100, 100};
        auto circle = circleAt({0, 0, 10, 10});
        container->addChild(circle);
        container->addChild(circleAt({80, 80, 10, 10}));
        ClickLog log;
        log.wire(*circle);
        container->leftMouseButtonChanged(c.pressAt.x, c.pressAt.y, MouseBtnState::Down);
        container->leftMouseButtonChanged(c.releaseAt.x, c.releaseAt.y, MouseBtnState::Up);
        EXPECT_EQ(log.calls, c.calls);
        // The right button never clicks.
        container->rightMouseButtonChanged(on.x, on.y, MouseBtnState::Down);
        container->rightMouseButtonChanged(on.x, on.y, MouseBtnState::Up);
        // The log is not cleared after the left button's events, so an unchanged string proves
        // that the right button added nothing.
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_FALSE(container->leftCapture.held() || container->rightCapture.held());
    }
}

// The press comes before any callback is set and is captured all the same. A drag is handled
// silently, and on release the two emptied callbacks are skipped while onRelease still runs.
TEST(Clickable, OtherStatesAndEmptyCallbacksAreHarmless) {
    auto circle = circleAt({0, 0, 10, 10});
    EXPECT_EQ(circle->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Capture);
    ClickLog log;
    log.wire(*circle);
    EXPECT_EQ(circle->leftMouseButtonChanged(5, 5, MouseBtnState::Drag), HandleResult::Handled);
    EXPECT_EQ(log.calls, "");
    circle->onPress = nullptr;
    circle->onClick = nullptr;
    EXPECT_EQ(circle->leftMouseButtonChanged(5, 5, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(log.calls, "release ");
}

struct ColorCase {
    const char* name;
    bool pressed, hovered, active;
    glm::vec3 expected;
};

class StateColor : public ::testing::TestWithParam<ColorCase> {};

// The rows that set several flags at once fix the precedence: with all three set, the pressed
// colour wins. The table gives RGB, and alpha is expected to be 1 in each state.
TEST_P(StateColor, PressedOverHoveredOverActiveOverNormal) {
    const ColorCase& c = GetParam();
    kwui::Circle circle;
    circle.leftPressed = c.pressed;
    circle.hovered = c.hovered;
    circle.active = c.active;
    EXPECT_EQ(circle.stateColor(), glm::vec4(c.expected, 1.0f));
}

// The last argument builds the test names from the rows; GoogleTest requires them to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(States, StateColor,
                         ::testing::Values(ColorCase{"normal", false, false, false, {0.87f, 0.87f, 0.87f}},
                                           ColorCase{"active", false, false, true, {0.15f, 0.56f, 0.07f}},
                                           ColorCase{"hoverBeatsActive", false, true, true, {0.15f, 0.8f, 0.07f}},
                                           ColorCase{"pressedBeatsAll", true, true, true, {0.133f, 0.357f, 0.059f}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CircleCase {
    const char* name;
    Constraints constraints;
    glm::vec2 expectedSize;
    float expectedRadius;
};

class CircleSize : public ::testing::TestWithParam<CircleCase> {};

// The constraints read as minimum width, minimum height, maximum width, maximum height. The narrow
// row limits the 12 by 12 circle to 8 by 12, and the radius drawn is the mean of the half sizes,
// (4 + 6) / 2 = 5. Drawn at (10, 20), its centre is (14, 26).
TEST_P(CircleSize, IsTheClampedDiameterAndDrawsTheMeanRadius) {
    const CircleCase& c = GetParam();
    korvid::test::RecordingDrawApi recorder;
    kwui::Circle circle;
    circle.radius = 6;
    circle.sizeOverride = Constraints{12, 12, 12, 12};
    circle.setZOrder(3);
    circle.setBackgroundColor(glm::vec4(1));
    EXPECT_EQ(circle.layout(c.constraints, 1.0f), c.expectedSize);
    circle.draw({10, 20}, recorder.params);
    // Only the circle: a background colour is never drawn.
    ASSERT_EQ(recorder.commands.size(), 1u);
    // The size assertion above stops the test on an empty list, so taking the first element is
    // valid here.
    const auto& drawn = recorder.commands[0];
    EXPECT_EQ(drawn.kind, gfx::api::Type::circle);
    EXPECT_EQ(drawn.layer, 3u);
    EXPECT_FLOAT_EQ(drawn.radius, c.expectedRadius);
    EXPECT_EQ(drawn.center, glm::vec2(10, 20) + c.expectedSize * 0.5f);
    EXPECT_EQ(drawn.color, glm::vec4(0.87f, 0.87f, 0.87f, 1.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleSize,
                         ::testing::Values(CircleCase{"loose", {0, 0, 100, 100}, {12, 12}, 6.0f},
                                           CircleCase{"narrow", {0, 0, 8, 100}, {8, 12}, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Visibility is checked in draw itself, so a direct call on a hidden circle records no command.
TEST(Circle, HiddenDrawsNothing) {
    korvid::test::RecordingDrawApi recorder;
    kwui::Circle circle;
    circle.setVisibility(false);
    circle.draw({0, 0}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
}

// Drawing without a texture returns before drawRect is updated: the button stays at (10, 10)
// although it was asked to draw at (50, 50). The hit test at (15, 15) therefore still finds it in
// its old rectangle, which spans 10 to 30.
TEST(Button, WithoutTextureIsNotDrawnButStillHitAtItsLastRect) {
    korvid::test::RecordingDrawApi recorder;
    auto container = std::make_shared<kwui::Container>();
    container->drawRect = {0, 0, 100, 100};
    auto button = std::make_shared<kwui::Button>();
    button->drawRect = {10, 10, 20, 20};
    button->setSize({20, 20});
    container->addChild(button);
    button->draw({50, 50}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(button->drawRect, glm::vec4(10, 10, 20, 20));
    EXPECT_EQ(container->widgetAtPoint({15, 15}), button);
}

} // namespace
