/*
 * Tests the building blocks of the overlay's bars: the slanted bar, the slider, the selector with
 * arrows and the name input. Each test puts a component on WidgetStage with show, feeds it pointer
 * or key events and compares the answers, the callbacks' records or the commands in recorder. The
 * recorder holds one frame's commands, so a changed state has to be drawn with frame() before its
 * shape is read. Most shapes share one slant, 0.2 of the height, which gives the 8.4 pixels at
 * height 42 that recur in the expected numbers.
 */
#include "OverlayFixture.h"
#include "gfx/GLFont.h"
#include "kwui/Circle.h"
#include "kwui/TestTexture.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/components/Bar.h"
#include "ui/components/HorizontalSelector.h"
#include "ui/components/InputBar.h"
#include "ui/components/Slider.h"
#include "ui/components/WidgetFactory.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvid::test::centreOf;
using korvid::ui::component::Bar;
using korvid::ui::component::HorizontalSelector;
using korvid::ui::component::InputBar;
using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;
namespace component = korvid::ui::component;

// The size check comes first so that the loop cannot read past the end; being an ASSERT, it leaves
// this helper but not the calling test. The tolerance allows for float rounding in the slanted
// corners.
void expectVertices(const std::vector<glm::vec2>& actual, const std::vector<glm::vec2>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << "vertex " << i;
    }
}

// Places a 600 x 42 bar at (100, 50) with one plain child, which covers x from 110 to 160 over the
// full height and takes no presses itself.
class BarTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        bar = component::makeBar(600, 42);
        child = component::sized(std::make_shared<kwui::Widget>(), 50, 42, 10, 0);
        bar->addChild(child);
        bar->onLeftDrag = [this](float, float, float dx, float dy) { leftDeltas.emplace_back(dx, dy); };
        bar->onRightDrag = [this](float, float, float dx, float dy) { rightDeltas.emplace_back(dx, dy); };
        show(bar, {100, 50});
    }

    std::shared_ptr<Bar> bar;
    std::shared_ptr<kwui::Widget> child;
    std::vector<glm::vec2> leftDeltas;
    std::vector<glm::vec2> rightDeltas;
};

TEST_F(BarTest, DrawsASlantedPanelInsideItsRectangleUnderItsChildren) {
    bar->barColor = {0.2f, 0.3f, 0.4f, 1};
    // Without a background the child would record nothing; with it, the second command is the
    // child's, and its layer can be compared with the panel's.
    child->setBackgroundColor(glm::vec4(1, 0, 0, 1));
    frame();
    ASSERT_EQ(recorder.commands.size(), 2u);
    const auto& panel = recorder.commands[0];
    EXPECT_EQ(panel.kind, gfx::api::Type::coloredTris);
    EXPECT_TRUE(panel.queued);
    EXPECT_EQ(panel.layer, static_cast<std::uint64_t>(bar->getZOrder()));
    // The slant is 42 * 0.2 = 8.4. The edge at y = 50 runs from 100 to 700 - 8.4 = 691.6, the one
    // at y = 92 from 108.4 to 700, so the panel leans but never leaves its rectangle.
    expectVertices(panel.vertices, {{100, 50}, {691.6f, 50}, {700, 92}, {108.4f, 92}});
    EXPECT_EQ(panel.indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(panel.color, glm::vec4(0.2f, 0.3f, 0.4f, 1));
    EXPECT_GT(recorder.commands[1].layer, panel.layer);

    // Hiding the bar must take its child along: the new frame records nothing at all.
    bar->setVisibility(false);
    frame();
    EXPECT_TRUE(recorder.commands.empty());
}

// The root's scale reaches the bar's place too.
TEST_F(BarTest, TheSlantFollowsTheScaledHeight) {
    frame(1.5f);
    // At 1.5 the place becomes (150, 75), the height 63 and the slant 12.6, so the right side goes
    // from 1050 - 12.6 = 1037.4 to 1050.
    expectVertices(recorder.commands[0].vertices, {{150, 75}, {1037.4f, 75}, {1050, 138}, {162.6f, 138}});
}

// The press captures the pointer, each move reports its step from the previous position, and the
// release ends the drag, so the last move to (470, 70) adds no entry.
TEST_F(BarTest, LeftPressOnTheFreePartDragsUntilTheRelease) {
    const glm::vec2 free{450, 70};
    EXPECT_EQ(pointer.press(free), HandleResult::Capture);
    pointer.move(455, 67);
    pointer.move(457, 68);
    EXPECT_EQ(pointer.release({457, 68}), HandleResult::Release);
    pointer.move(470, 70);
    // The release's own move is part of the drag.
    EXPECT_EQ(leftDeltas, (std::vector<glm::vec2>{{5, -3}, {2, 1}, {0, 0}}));
    EXPECT_TRUE(rightDeltas.empty());
}

// A child that takes presses keeps them; on one that ignores them (an icon, a text) the press
// is the bar's, as on its free part.
TEST_F(BarTest, APressOnAClickableChildDoesNotDragButOneOnAPlainChildDoes) {
    auto button = component::sized(std::make_shared<kwui::Circle>(), 20, 20, 300, 10);
    bar->addChild(button);
    // The button was added after the bar was shown, so a frame is drawn to lay it out before
    // centreOf reads its rectangle.
    frame();
    pointer.leftDrag(centreOf(*button), {{5, 0}, {5, 0}});
    EXPECT_TRUE(leftDeltas.empty());
    pointer.leftDrag(centreOf(*child), {{5, 0}, {5, 0}});
    // Two moves and the release's own zero step make three.
    EXPECT_EQ(leftDeltas.size(), 3u);
}

// One point to press, with a name that appears in failure messages. With taken set, both buttons
// must answer Capture there, otherwise Ignored.
struct PressPoint {
    const char* name;
    glm::vec2 at;
    bool taken;
};

// The bar lies at (100, 50), 600 x 42: its sides lean right by 8.4 pixels over its height.
TEST_F(BarTest, EveryPressOnItsShapeIsTakenByEitherButtonAndNoneBesideIt) {
    // The points near the corners lie inside the rectangle but test the slanted shape. At y = 90
    // the left side is at 100 + 40 * 0.2 = 108, so 109 is in and 103 is out; at y = 52 the right
    // side is at 692, so 697 is out.
    for (const PressPoint& point :
         {PressPoint{"free part", {450, 70}, true}, PressPoint{"plain child", {35, 71}, true},
          PressPoint{"just inside the slanted left side", {109, 90}, true},
          PressPoint{"top-left corner beside the slant", {103, 90}, false},
          PressPoint{"bottom-right corner beside the slant", {697, 52}, false},
          PressPoint{"just below", {300, 48}, false}, PressPoint{"just above", {300, 94}, false}}) {
        SCOPED_TRACE(point.name);
        // An x below 100 counts from the bar's left end, so 35 becomes 135, the middle of the
        // plain child; y is always absolute. A point left of x = 100 on the stage therefore cannot
        // be written in this table.
        const glm::vec2 at = point.at + (point.at.x < 100 ? glm::vec2(100, 0) : glm::vec2(0));
        const HandleResult expected = point.taken ? HandleResult::Capture : HandleResult::Ignored;
        pointer.move(at.x, at.y);
        EXPECT_EQ(pointer.left(at.x, at.y, MouseBtnState::Down), expected);
        // Each press is released before the next one, so that a capture does not carry over to the
        // other button or the next point.
        pointer.left(at.x, at.y, MouseBtnState::Up);
        EXPECT_EQ(pointer.right(at.x, at.y, MouseBtnState::Down), expected);
        pointer.right(at.x, at.y, MouseBtnState::Up);
    }
}

// Unlike a left drag, a right drag adds no zero step on release: the list holds exactly the two
// moves.
TEST_F(BarTest, RightDragReachesOnlyTheRightCallback) {
    pointer.rightDrag({450, 70}, {{3, 4}, {-1, 0}});
    EXPECT_EQ(rightDeltas, (std::vector<glm::vec2>{{3, 4}, {-1, 0}}));
    EXPECT_TRUE(leftDeltas.empty());
}

// The answers must not depend on the callbacks. A bar without them still takes the press, so the
// press does not pass on to whatever lies behind, and the empty callables must not be called.
TEST_F(BarTest, ConsumesClicksAndDragsWithoutAnyCallback) {
    bar->onLeftDrag = nullptr;
    bar->onRightDrag = nullptr;
    EXPECT_EQ(pointer.press({450, 70}), HandleResult::Capture);
    EXPECT_EQ(pointer.move(460, 70), HandleResult::Handled);
    EXPECT_EQ(pointer.release({460, 70}), HandleResult::Release);

    struct Case {
        MouseBtnState state;
        HandleResult answer;
    };
    for (const Case& c :
         {Case{MouseBtnState::Down, HandleResult::Capture}, Case{MouseBtnState::Drag, HandleResult::Handled},
          Case{MouseBtnState::Up, HandleResult::Release}}) {
        // Calls the bar directly instead of through the pointer, to see its own answer to each
        // state. The order down, drag, up matters, as it makes up one complete drag.
        EXPECT_EQ(bar->rightMouseButtonChanged(450, 70, c.state), c.answer);
    }
}

TEST_F(BarTest, EnterAndLeaveFollowThePointer) {
    std::vector<std::string> events;
    bar->onMouseEnter = [&] { events.push_back("enter"); };
    bar->onMouseLeave = [&] { events.push_back("leave"); };
    pointer.move(450, 70);
    // A second move within the bar must not report another enter.
    pointer.move(460, 70);
    pointer.move(10, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

// Puts a slider for 0 to 2, starting at 1, at (100, 50) with a size of 200 x 42. The callback
// records reported values, which separates setValue from showValue.
class ComponentSliderTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        slider = component::sized(std::make_shared<component::Slider>(0.0f, 2.0f, 1.0f), 200, 42);
        slider->onValueChanged = [this](float v) { reported.push_back(v); };
        show(slider, {100, 50});
    }
    // Both stoppers are recorded as one command, before the knob's, so index 0 is the stoppers and
    // 1 the knob. at() throws if the frame recorded fewer commands.
    std::vector<glm::vec2> knob() const { return recorder.commands.at(1).vertices; }
    std::vector<glm::vec2> stoppers() const { return recorder.commands.at(0).vertices; }

    std::shared_ptr<component::Slider> slider;
    std::vector<float> reported;
};

TEST_F(ComponentSliderTest, StartsAtItsValueWithTheSlantOfItsHeight) {
    EXPECT_FLOAT_EQ(slider->defaultValue, 1.0f);
    EXPECT_FLOAT_EQ(slider->normalizedValue, 0.5f);
    EXPECT_NEAR(slider->slant, 8.4f, 1e-4);
    // What is left for the knob to travel: 200 less two stoppers of 16 and the knob's 24.4, which
    // is 16 plus the slant of 8.4.
    EXPECT_NEAR(slider->getSliderRangeLength(), 143.6f, 1e-3);
    EXPECT_NEAR(slider->getActualStopperWidth(), 24.4f, 1e-4);
    EXPECT_NEAR(slider->getActualIndicatorWidth(), 24.4f, 1e-4);
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].color, korvid::ui::Colors::accent);
    // Two quads of two triangles each: vertices 0 to 3 are the left stopper, 4 to 7 the right one.
    EXPECT_EQ(recorder.commands[0].indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
    EXPECT_EQ(recorder.commands[1].color, korvid::ui::Colors::primary);
    expectVertices(
        stoppers(),
        {{100, 50}, {116, 50}, {124.4f, 92}, {108.4f, 92}, {275.6f, 50}, {291.6f, 50}, {300, 92}, {284, 92}});
}

struct EndCase {
    const char* name;
    float scale;
};

// Repeats the end positions at several scales, as stoppers and knob must scale alike or a gap or
// overlap would appear between them.
class ComponentSliderEnds : public ComponentSliderTest, public ::testing::WithParamInterface<EndCase> {};

// The knob touches the left stopper's bottom edge at 0 and the right one's top edge at 1.
TEST_P(ComponentSliderEnds, KnobMeetsTheStoppers) {
    slider->showValue(0.0f);
    frame(GetParam().scale);
    // Corner 0 of the knob meets corner 1 of the left stopper, at scale 1 the point (116, 50). At
    // the other end, corner 2 of the knob meets corner 7, (284, 92).
    EXPECT_NEAR(knob()[0].x, stoppers()[1].x, 1e-3);
    EXPECT_NEAR(knob()[0].y, stoppers()[1].y, 1e-3);

    slider->showValue(2.0f);
    frame(GetParam().scale);
    EXPECT_NEAR(knob()[2].x, stoppers()[7].x, 1e-3);
    EXPECT_NEAR(knob()[2].y, stoppers()[7].y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Scales, ComponentSliderEnds,
                         ::testing::Values(EndCase{"One", 1.0f}, EndCase{"OneAndAHalf", 1.5f}, EndCase{"Half", 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The knob's centre travels from 128.2 to 271.8, so 101 and 299 lie beyond it. The values are
// compared exactly, because a press there must give the end itself and not something near it.
TEST_F(ComponentSliderTest, PressesPastEitherEndGiveTheEndValues) {
    pointer.press({101, 70});
    EXPECT_EQ(reported.back(), 0.0f);
    pointer.release({101, 70});
    pointer.press({299, 70});
    EXPECT_EQ(reported.back(), 2.0f);
}

// A preset may hold a value outside the range: it is kept as it is, the knob stays at the end.
TEST_F(ComponentSliderTest, AValueOutOfRangeIsKeptWithTheKnobAtTheNearerEnd) {
    for (const auto& [outside, end] : {std::pair{5.0f, 2.0f}, std::pair{-3.0f, 0.0f}}) {
        SCOPED_TRACE(outside);
        // The knob is drawn at the end first as the reference. The outside value must then give
        // the same vertices, while slider->value still holds 5 or -3.
        slider->showValue(end);
        frame();
        const std::vector<glm::vec2> atEnd = knob();
        slider->showValue(outside);
        frame();
        expectVertices(knob(), atEnd);
        EXPECT_FLOAT_EQ(slider->value, outside);
    }
}

// The share is (value - min) / (max - min) even with min above max: for 60 it is -100 / -150 =
// 2/3, and 10 is the right end.
TEST_F(ComponentSliderTest, AReversedRangeRunsFromItsMinimumOnTheLeft) {
    auto reversed = component::sized(std::make_shared<component::Slider>(160.0f, 10.0f, 60.0f), 200, 42);
    EXPECT_FLOAT_EQ(reversed->normalizedValue, 2.0f / 3.0f);
    reversed->setValue(10.0f);
    EXPECT_FLOAT_EQ(reversed->normalizedValue, 1.0f);
}

// Both calls move the knob, 0.5 of 2 being 0.25 and 1.5 being 0.75, but showValue stays silent.
// Code that merely mirrors a value into the slider can use it without setting off its own
// callback.
TEST_F(ComponentSliderTest, SetValueReportsAndShowValueDoesNot) {
    slider->showValue(0.5f);
    EXPECT_FLOAT_EQ(slider->normalizedValue, 0.25f);
    EXPECT_TRUE(reported.empty());
    slider->setValue(1.5f);
    EXPECT_FLOAT_EQ(slider->normalizedValue, 0.75f);
    EXPECT_EQ(reported, std::vector<float>{1.5f});
}

// One run of the selector: where it starts, which arrows are clicked and what must come out.
// startIndex may lie outside the options, as the stale and negative cases need.
struct SelectorCase {
    const char* name;
    std::vector<std::string> options;
    int startIndex;
    // Arrow clicks: '>' or '<'.
    std::string clicks;
    // The indexes offered to the owner in the order asked, refused ones included, so one click can
    // add several.
    std::vector<std::uint64_t> reported;
    // The option shown at the end, which the index names.
    int shown;
    // The options the owner refuses to take.
    std::set<std::uint64_t> refused = {};
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Failures then print the case's name instead of its bytes.
void PrintTo(const SelectorCase& c, std::ostream* out) {
    *out << c.name;
}

class SelectorSteps : public korvid::test::WidgetStage, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorSteps, WrapAroundAndReportEveryClick) {
    const SelectorCase& c = GetParam();
    HorizontalSelector selector(c.options, {258.4f, 42});
    std::vector<std::uint64_t> reported;
    // Records the index before answering, so that refused options show up in the list too.
    selector.acceptsSelection = [&](std::uint64_t index) {
        reported.push_back(index);
        return c.refused.count(index) == 0;
    };
    // Written directly and not through select, which lets a case begin with an index that names no
    // option.
    selector.selectedIndex = c.startIndex;
    show(selector.bar);
    for (char arrow : c.clicks) {
        pointer.click(arrow == '>' ? *selector.rightArrow : *selector.leftArrow);
        frame();
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(selector.selectedIndex, c.shown);
    EXPECT_EQ(selector.optionLabel->text, c.options.at(static_cast<std::size_t>(c.shown)));
}

// A click keeps stepping in its direction, wrapping at the ends, until an option is accepted or no
// other is left. In EveryOtherRefused, with 1, 3 and 5 refused, three clicks right ask 1 and 2, 3
// and 4, 5 and 0; the click left asks 5 and stops at 4. In NoOtherTaken the shown option 0 is not
// asked again, while a single option is offered anew on each click.
INSTANTIATE_TEST_SUITE_P(
    Options, SelectorSteps,
    ::testing::Values(
        SelectorCase{"OneOption", {"Only"}, 0, "><>", {0, 0, 0}, 0},
        SelectorCase{"TwoOptionsForward", {"Auto Focus", "Manual Focus"}, 0, ">>", {1, 0}, 0},
        SelectorCase{"TwoOptionsBack", {"Auto Focus", "Manual Focus"}, 0, "<<", {1, 0}, 0},
        SelectorCase{"ThreeOptionsBothWays", {"a", "b", "c"}, 0, ">>>", {1, 2, 0}, 0},
        SelectorCase{"StaleIndexForward", {"a", "b"}, 5, ">", {0}, 0},
        SelectorCase{"StaleIndexBack", {"a", "b"}, 5, "<", {0}, 0},
        SelectorCase{"NegativeIndexForward", {"a", "b"}, -3, ">", {0}, 0},
        SelectorCase{"NegativeIndexBack", {"a", "b"}, -3, "<", {1}, 1},
        // A refused option is passed over, and the next click goes on from where the last landed.
        SelectorCase{
            "PastARefusedNeighbourAndOnFromThere", {"Mono", "Warm", "Dark corners"}, 0, "><", {1, 2, 1, 0}, 0, {1}},
        SelectorCase{"WrapPastARefusedLastOption", {"a", "b", "c"}, 1, ">", {2, 0}, 0, {2}},
        SelectorCase{"WrapPastARefusedFirstOption", {"a", "b", "c"}, 1, "<", {0, 2}, 2, {0}},
        SelectorCase{"BetweenTwoRefused", {"a", "b", "c", "d", "e"}, 0, "><", {1, 2, 1, 0}, 0, {1, 3}},
        SelectorCase{"PastTwoRefusedTheOtherWay", {"a", "b", "c", "d", "e"}, 2, "<", {1, 0}, 0, {1, 3}},
        SelectorCase{
            "EveryOtherRefused", {"a", "b", "c", "d", "e", "f"}, 0, ">>><", {1, 2, 3, 4, 5, 0, 5, 4}, 4, {1, 3, 5}},
        // Each refused option is asked once a click; the shown one is not taken again.
        SelectorCase{"NoOtherTaken", {"a", "b", "c"}, 0, "><", {1, 2, 2, 1}, 0, {1, 2}},
        SelectorCase{"ARefusedOnlyOption", {"Only"}, 0, ">", {0}, 0, {0}},
        SelectorCase{"StaleIndexPastARefusedOne", {"a", "b", "c"}, 5, ">", {0, 1}, 1, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

class SelectorTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        selector.onOptionPress = [this] { events.push_back("press"); };
        selector.onOptionRelease = [this] { events.push_back("release"); };
        show(selector.bar, {100, 100});
    }

    HorizontalSelector selector{{"Option 1", "Option 2"}, {258.4f, 42}};
    std::vector<std::string> events;
};

TEST_F(SelectorTest, PlacesArrowsAtTheEndsAndTheOptionInTheMiddle) {
    // The left arrow starts 16 from the bar's left end and the right arrow 34 before its right
    // end, so between them the option is centred on the bar's middle.
    EXPECT_EQ(glm::vec2(selector.leftArrow->drawRect), glm::vec2(116, 113));
    EXPECT_NEAR(selector.rightArrow->drawRect.x, 100 + 258.4f - 34, 1e-3);
    EXPECT_NEAR(centreOf(*selector.optionLabel).x, 100 + 258.4f / 2, 1e-3);
    EXPECT_EQ(selector.optionLabel->text, "Option 1");
}

TEST_F(SelectorTest, HoldingTheOptionReportsPressAndReleaseInside) {
    const glm::vec2 option = centreOf(*selector.optionLabel);
    pointer.press(option);
    EXPECT_EQ(events, std::vector<std::string>{"press"});
    pointer.release(option);
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
}

// The release lands outside, so "release" must not be reported; the owner hears of the press
// alone.
TEST_F(SelectorTest, AReleaseOutsideTheOptionReportsOnlyThePress) {
    pointer.press(centreOf(*selector.optionLabel));
    pointer.release({5, 5});
    EXPECT_EQ(events, std::vector<std::string>{"press"});
}

// The input bar's limit, and a pasted name of any length: either is cut between the arrows,
// ending in an ellipsis, and the arrows still step.
TEST_F(SelectorTest, ALongOptionIsCutBetweenTheArrowsWhichStillStep) {
    // Far longer than the 22 characters that typing allows, to stand for a name that came in by
    // another way.
    const std::string longest(62, 'W');
    selector.options = {"Option 1", "WWWWWWWWWWWWWWWWWWWWWW", longest};
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        selector.select(index);
        // Rests the pointer on the option so that the cut is checked with the hover look, whose
        // text may need a different width.
        pointer.move(centreOf(*selector.optionLabel).x, centreOf(*selector.optionLabel).y);
        frame();
        const auto texts = recorder.ofKind(gfx::api::Type::text);
        const auto option = std::find_if(texts.begin(), texts.end(), [](const auto& t) {
            // Looks for a text ending in the three UTF-8 bytes of the ellipsis, U+2026. The size
            // test must come first: for a shorter text the subtraction would wrap round and
            // compare would throw.
            return t.text.size() >= 3 && t.text.compare(t.text.size() - 3, 3, "\xE2\x80\xA6") == 0;
        });
        ASSERT_NE(option, texts.end());
        // The option must stay between 134 and 324.4, clear of the 34 pixels at each end that
        // belong to the arrows.
        EXPECT_GE(selector.optionLabel->drawRect.x, 100 + 34.0f);
        EXPECT_LE(selector.optionLabel->drawRect.x + selector.optionLabel->drawRect.z, 100 + 258.4f - 34);
    }
    pointer.move(0, 0);
    pointer.click(*selector.rightArrow);
    // The loop ended on index 2, the last one, so right wraps to 0 and left wraps back to 2.
    EXPECT_EQ(selector.selectedIndex, 0);
    pointer.click(*selector.leftArrow);
    EXPECT_EQ(selector.selectedIndex, 2);
}

TEST_F(SelectorTest, HoveringSwitchesTheOptionToTheHoverLook) {
    pointer.move(centreOf(*selector.optionLabel).x, centreOf(*selector.optionLabel).y);
    frame();
    const auto texts = recorder.ofKind(gfx::api::Type::text);
    const auto option = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "Option 1"; });
    // Ends the test here if the text was not drawn, because the next line dereferences the
    // iterator.
    ASSERT_NE(option, texts.end());
    EXPECT_EQ(option->color, glm::vec4(korvid::ui::Colors::hover, 1));
}

class InputBarTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        show(input.bar, {0, 0});
    }
    void type(const std::string& keys) {
        for (char key : keys) {
            root->keyboardEvent(key, xplm_DownFlag);
        }
    }

    InputBar input{{258.4f, 42}};
};

TEST_F(InputBarTest, ShowsThePlaceholderThenTakesTypedKeysUpTo22) {
    EXPECT_EQ(input.textField->placeholder, "ENTER NAME");
    const auto texts = recorder.ofKind(gfx::api::Type::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "ENTER NAME");

    pointer.click(*input.textField);
    EXPECT_TRUE(input.textField->focused);
    // Sends 30 keys, of which the first 22 are kept and the rest are ignored.
    type(std::string(30, 'k'));
    EXPECT_EQ(input.textField->text, std::string(22, 'k'));
}

// The first key is typed with no callback installed and must simply pass. The callback then
// receives the whole text, "ab", not just the key added.
TEST_F(InputBarTest, ReportsChangesOnlyToAnInstalledCallback) {
    pointer.click(*input.textField);
    type("a");
    std::vector<std::string> changes;
    input.setTextChangedCallback([&](const std::string& text) { changes.push_back(text); });
    type("b");
    EXPECT_EQ(changes, std::vector<std::string>{"ab"});
}

// The bar's sides lean by 8.4 pixels: the field keeps clear of them whatever it holds.
TEST_F(InputBarTest, ANameOfAnyLengthStaysWithinTheBarShowingItsEnd) {
    pointer.click(*input.textField);
    // Fills the field to its limit of 22 with wide letters and a distinct last one. The drawn text
    // must be shorter than 22 and still end in "x", so it is the beginning that is cut.
    type(std::string(21, 'W') + "x");
    frame();
    const glm::vec4 field = input.textField->drawRect;
    EXPECT_GE(field.x, 8.4f);
    EXPECT_LE(field.x + field.z, 258.4f - 8.4f);
    const auto texts = recorder.ofKind(gfx::api::Type::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.back(), 'x');
    EXPECT_LT(texts[0].text.size(), 22u);
}

// The ellipsis of cut names is in both compiled-in faces, and in their atlases from the start.
TEST_F(InputBarTest, TheCompiledInFacesCarryTheEllipsisInEveryAtlas) {
    for (const auto& font : {korvid::ui::Fonts::normal(), korvid::ui::Fonts::title()}) {
        // FreeType returns index 0 when a face has no glyph for the character.
        EXPECT_NE(FT_Get_Char_Index(font->getFaceHandle(), 0x2026), 0u);
        const std::shared_ptr<FontAtlas> atlas = font->getAtlas(23);
        // The width is taken before the glyph is looked up and compared afterwards. If it is
        // unchanged, the lookup did not have to widen the atlas to add the glyph.
        const int width = atlas->getWidth();
        const Character* glyph = atlas->getCharacter(0x2026);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->width, 0);
        EXPECT_EQ(atlas->getWidth(), width);
    }
}

TEST_F(InputBarTest, TheFieldIsCentredInTheBar) {
    pointer.click(*input.textField);
    type("name");
    frame();
    // The field's middle must be at 129.2 and 21, half the bar's size, also after typing has
    // changed the text.
    EXPECT_NEAR(centreOf(*input.textField).x, 258.4f / 2, 1e-3);
    EXPECT_NEAR(centreOf(*input.textField).y, 21, 1e-3);
}

} // namespace
