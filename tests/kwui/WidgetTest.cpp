/*
 * Checks the base widget's layout, pointer, visibility, z-order and drawing behaviour through its
 * public entry points. A probe subclass counts or records the protected hooks they reach, so a
 * test can tell a cached layout or an ignored event from a handled one. Layout cases pass
 * constraints and a parent scale, then read back the size and the cached inputs. Drawing cases
 * mostly run against a recording draw API and compare the queued commands with the expected ones.
 */
#include "kwui/Widget.h"
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

// Counts layouts and records the hooks the entry points reach.
class ProbeWidget : public kwui::Widget {
public:
    // Rises with each real size computation; a layout answered from the cache leaves it as it was.
    int sizeUpdates = 0;
    int enters = 0;
    int leaves = 0;
    int leftHooks = 0;
    std::vector<glm::vec4> drags; // x, y, dx, dy

protected:
    void updateSize(const Constraints& constraints) override {
        ++sizeUpdates;
        // The base still does the sizing, so the counting does not alter the result under test.
        Widget::updateSize(constraints);
    }
    void handleMouseEnter() override { ++enters; }
    void handleMouseLeave() override { ++leaves; }
    HandleResult handleLeftMouseDrag(float x, float y, float dx, float dy) override {
        drags.emplace_back(x, y, dx, dy);
        return HandleResult::Handled;
    }
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        ++leftHooks;
        // Differs from the base widget's Ignored, so a test can see that the entry point hands
        // back the hook's own answer.
        return HandleResult::Capture;
    }
};

// No minimum, and a maximum far above the sizes used here, so a scaled override passes through
// unclamped.
constexpr Constraints loose{0.0f, 0.0f, 1000.0f, 1000.0f};

TEST(WidgetRect, EdgesAreInsideAndNanIsOutside) {
    // The vector holds x, y, width and height, and the top is the larger y: right is 10 + 30 = 40,
    // top is 20 + 40 = 60.
    const glm::vec4 rect(10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_FLOAT_EQ(kwui::GetRectRight(rect), 40.0f);
    EXPECT_FLOAT_EQ(kwui::GetRectTop(rect), 60.0f);
    for (const glm::vec2 point :
         {glm::vec2(10, 20), glm::vec2(40, 60), glm::vec2(10, 60), glm::vec2(40, 20), glm::vec2(25, 40)}) {
        EXPECT_TRUE(kwui::PointInsideRect(point, rect)) << point.x << "," << point.y;
    }
    // Ordered comparisons with NaN are false. A check that looks for a coordinate beyond an edge
    // would therefore find none and call the point inside; the check has to ask whether the
    // coordinate lies within the edges.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const glm::vec2 point : {glm::vec2(9.9f, 30), glm::vec2(40.1f, 30), glm::vec2(20, 19.9f), glm::vec2(20, 60.1f),
                                  glm::vec2(nan, 30), glm::vec2(20, nan)}) {
        EXPECT_FALSE(kwui::PointInsideRect(point, rect)) << point.x << "," << point.y;
    }
}

TEST(WidgetConstraints, NanNeverEquals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((Constraints{1, 2, 3, 4}), (Constraints{1, 2, 3, 4}));
    // NaN is unequal even to itself, so constraints that hold one do not match their own copy, and
    // a member-by-member comparison must not be replaced by one of raw bytes.
    EXPECT_FALSE((Constraints{nan, 2, 3, 4}) == (Constraints{nan, 2, 3, 4}));
}

// Constraints list minimum width, minimum height, maximum width and maximum height. The override
// is scaled first and clamped to the constraints afterwards: 40 x 20 at scale 1.5 is 60 x 30, and
// at scale 1 a minimum of 50 x 30 lifts it to 50 x 30.
struct OverrideCase {
    Constraints sizeOverride;
    float scale;
    Constraints constraints;
    glm::vec2 expected;
};

class WidgetOverrideSize : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(WidgetOverrideSize, ClampsTheScaledOverride) {
    const OverrideCase& c = GetParam();
    ProbeWidget widget;
    widget.sizeOverride = c.sizeOverride;
    widget.layout(c.constraints, c.scale);
    EXPECT_EQ(widget.getSize(), c.expected);
}

// The last row fixes the order of the clamp: width 40 is first raised to the minimum 80 and then
// cut to the maximum 30. The other order would end at 80.
INSTANTIATE_TEST_SUITE_P(Cases, WidgetOverrideSize,
                         ::testing::Values(OverrideCase{{40, 20, 40, 20}, 1.0f, loose, {40, 20}},
                                           OverrideCase{{40, 20, 40, 20}, 1.5f, loose, {60, 30}},
                                           // Width from the maximum, height from the minimum.
                                           OverrideCase{{10, 20, 40, 90}, 1.0f, loose, {40, 20}},
                                           OverrideCase{{40, 20, 40, 20}, 1.0f, {50, 30, 100, 100}, {50, 30}},
                                           OverrideCase{{40, 20, 40, 20}, 1.0f, {0, 0, 30, 10}, {30, 10}},
                                           // A minimum above the maximum: the maximum wins.
                                           OverrideCase{{40, 20, 40, 20}, 1.0f, {80, 80, 30, 10}, {30, 10}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WidgetLayout, WithoutOverrideOrTextureKeepsItsSize) {
    ProbeWidget widget;
    widget.setSize({7, 9});
    // A size set by hand is not scaled: the factor 2 reaches effectiveScale but leaves (7, 9)
    // alone.
    EXPECT_EQ(widget.layout(loose, 2.0f), glm::vec2(7, 9));
    EXPECT_FLOAT_EQ(widget.effectiveScale, 2.0f);
}

TEST(WidgetLayout, EffectiveScaleIsParentTimesOwn) {
    ProbeWidget widget;
    widget.setScale(0.5f);
    widget.sizeOverride = Constraints{100, 100, 100, 100};
    // The parent's 3.0 times the widget's own 0.5 is 1.5, so 100 becomes 150. getScale still gives
    // the own factor, not the product.
    EXPECT_EQ(widget.layout(loose, 3.0f), glm::vec2(150, 150));
    EXPECT_FLOAT_EQ(widget.effectiveScale, 1.5f);
    EXPECT_FLOAT_EQ(widget.getScale(), 0.5f);
}

TEST(WidgetLayout, IsCachedUntilConstraintsScaleOrDirtyChange) {
    ProbeWidget widget;
    widget.sizeOverride = Constraints{10, 10, 10, 10};
    widget.layout(loose, 1.0f);
    // Same constraints, same scale and not dirty, so this call must not reach updateSize.
    widget.layout(loose, 1.0f);
    EXPECT_EQ(widget.sizeUpdates, 1);

    widget.layout(loose, 2.0f);
    EXPECT_EQ(widget.sizeUpdates, 2);
    // One number of four differs, and the override still fits as before; the size is computed
    // again all the same, since any difference in the constraints misses the cache.
    widget.layout(Constraints{0, 0, 1000, 999}, 2.0f);
    EXPECT_EQ(widget.sizeUpdates, 3);
    widget.dirty = true;
    widget.layout(Constraints{0, 0, 1000, 999}, 2.0f);
    EXPECT_EQ(widget.sizeUpdates, 4);
    EXPECT_FALSE(widget.dirty);
    EXPECT_EQ(widget.lastConstraints, (Constraints{0, 0, 1000, 999}));
    EXPECT_FLOAT_EQ(widget.lastScale, 2.0f);
}

TEST(WidgetLayout, HiddenReportsZeroAndKeepsTheCache) {
    ProbeWidget widget;
    widget.sizeOverride = Constraints{10, 10, 10, 10};
    widget.layout(loose, 1.0f);
    widget.setVisibility(false);
    widget.dirty = true;
    // A hidden widget takes no room. The call clears dirty but stores neither its constraints nor
    // its scale, so a later layout with the first inputs still counts as a cache hit.
    EXPECT_EQ(widget.layout(Constraints{0, 0, 5, 5}, 3.0f), glm::vec2(0, 0));
    EXPECT_FALSE(widget.dirty);
    EXPECT_EQ(widget.lastConstraints, loose);
    EXPECT_FLOAT_EQ(widget.lastScale, 1.0f);

    // Shown again under the same constraints, the cached (0, 0) stays until something changes.
    widget.setVisibility(true);
    EXPECT_EQ(widget.layout(loose, 1.0f), glm::vec2(0, 0));
    // The new scale misses the cache and the override applies again: 10 * 1.25 = 12.5.
    EXPECT_EQ(widget.layout(loose, 1.25f), glm::vec2(12.5f, 12.5f));
}

TEST(WidgetVisibility, CallbackRunsOnEveryCall) {
    ProbeWidget widget;
    std::vector<bool> seen;
    widget.onVisibilityChanged = [&](bool visible) { seen.push_back(visible); };
    // The widget is visible from the start, so this call changes nothing and still notifies. A
    // callback has to cope with repeated values.
    widget.setVisibility(true);
    widget.setVisibility(false);
    widget.setVisibility(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(widget.isVisible());
}

TEST(WidgetPointer, EnterAndLeaveOnceAndDragDeltasFromTruncatedPosition) {
    ProbeWidget widget;
    widget.drawRect = {0, 0, 100, 100};
    EXPECT_EQ(widget.mousePositionChanged(200, 200), HandleResult::Ignored);
    widget.mousePositionChanged(10.7f, 20.2f);
    widget.mousePositionChanged(11.0f, 21.0f);
    EXPECT_EQ(widget.enters, 1);
    EXPECT_TRUE(widget.hovered);
    EXPECT_EQ(widget.lastMouseX, 11);
    EXPECT_EQ(widget.lastMouseY, 21);

    // Puts the stored position at (10, 20), with the fractions cut off. The drag to x = 12.5 then
    // measures 12.5 - 10 = 2.5 rather than 1.8, and y gives 20.2 - 20 = 0.2 although the pointer
    // did not move vertically.
    widget.mousePositionChanged(10.7f, 20.2f);
    EXPECT_EQ(widget.leftMouseButtonChanged(10.7f, 20.2f, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_TRUE(widget.leftPressed);
    EXPECT_EQ(widget.mousePositionChanged(12.5f, 20.2f), HandleResult::Handled);
    ASSERT_EQ(widget.drags.size(), 1u);
    EXPECT_FLOAT_EQ(widget.drags[0].z, 2.5f);
    // Subtracting 20 from 20.2f leaves few exact bits, so this needs a wider tolerance than
    // EXPECT_FLOAT_EQ gives.
    EXPECT_NEAR(widget.drags[0].w, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(widget.drags[0].x, 12.5f);

    widget.leftMouseButtonChanged(12.5f, 20.2f, MouseBtnState::Up);
    EXPECT_FALSE(widget.leftPressed);
    // The first move outside fires the leave hook; the second must not repeat it, and with the
    // button up neither adds a drag.
    widget.mousePositionChanged(300, 300);
    widget.mousePositionChanged(301, 300);
    EXPECT_EQ(widget.leaves, 1);
    EXPECT_FALSE(widget.hovered);
    EXPECT_EQ(widget.drags.size(), 1u);
}

TEST(WidgetPointer, HiddenWidgetIgnoresEverything) {
    ProbeWidget widget;
    widget.drawRect = {0, 0, 100, 100};
    // Pressed while still visible, so that there is a press to drop: once hidden, the move below
    // must produce no drag, and leftPressed must end up false.
    widget.leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    ASSERT_EQ(widget.leftHooks, 1);
    widget.setVisibility(false);

    EXPECT_FALSE(widget.isPointInside({5, 5}));
    EXPECT_EQ(widget.mousePositionChanged(50, 50), HandleResult::Ignored);
    EXPECT_FALSE(widget.hovered);
    EXPECT_EQ(widget.lastMouseX, 0);
    EXPECT_TRUE(widget.drags.empty());
    EXPECT_EQ(widget.leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_FALSE(widget.leftPressed);
    EXPECT_EQ(widget.leftHooks, 1);
}

TEST(WidgetInput, BaseAnswers) {
    kwui::Widget widget;
    // Only a widget that wants the keyboard (a focused text field) takes keys.
    EXPECT_EQ(widget.keyboardEvent('a', 8), HandleResult::Ignored);
    EXPECT_FALSE(widget.wantsKeyboard());
    EXPECT_EQ(widget.mouseWheelChanged(1, 1, 0, 1), HandleResult::Ignored);
    EXPECT_EQ(widget.leftMouseButtonChanged(0, 0, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_EQ(widget.rightMouseButtonChanged(0, 0, MouseBtnState::Down), HandleResult::Ignored);
    // The press is remembered although the hook ignored it; the button state does not depend on
    // the answer.
    EXPECT_TRUE(widget.rightPressed);
    EXPECT_EQ(widget.getIntrinsicSize(), glm::vec2(0, 0));
}

TEST(WidgetZOrder, LessComparesSigned) {
    auto low = std::make_shared<kwui::Widget>();
    auto high = std::make_shared<kwui::Widget>();
    // Compared as unsigned, -1 would turn into the largest value and sort above 2.
    low->setZOrder(-1);
    high->setZOrder(2);
    EXPECT_TRUE(kwui::Widget::zOrderLess(low, high));
    EXPECT_FALSE(kwui::Widget::zOrderLess(high, low));
    // A sort needs a strict order, in which no element is less than itself.
    EXPECT_FALSE(kwui::Widget::zOrderLess(high, high));
}

TEST(WidgetDraw, BackgroundIsAQuadOnTheZOrderLayer) {
    korvid::test::RecordingDrawApi recorder;
    kwui::Widget widget;
    widget.setPosition({10, 20});
    widget.setSize({30, 40});
    widget.setZOrder(4);
    widget.setBackgroundColor(glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    // The offset is added to the widget's own position for drawRect, (100, 200) + (10, 20) = (110,
    // 220), while getGeometry keeps the position without it.
    widget.draw({100, 200}, recorder.params);

    EXPECT_EQ(widget.drawRect, glm::vec4(110, 220, 30, 40));
    EXPECT_EQ(widget.getGeometry(), glm::vec4(10, 20, 30, 40));
    ASSERT_EQ(recorder.commands.size(), 1u);
    const auto& quad = recorder.commands[0];
    EXPECT_EQ(quad.kind, gfx::api::Type::coloredTris);
    EXPECT_TRUE(quad.queued);
    EXPECT_EQ(quad.layer, 4u);
    EXPECT_EQ(quad.vertices, (std::vector<glm::vec2>{{110, 220}, {140, 220}, {140, 260}, {110, 260}}));
    // Both triangles share the diagonal from corner 0 to corner 2 and run against the order of the
    // corners, so they face the same way.
    EXPECT_EQ(quad.indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(quad.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(WidgetDraw, HiddenQueuesNothingButMovesTheDrawRect) {
    korvid::test::RecordingDrawApi recorder;
    kwui::Widget widget;
    widget.setSize({30, 40});
    widget.setBackgroundColor(glm::vec4(1));
    widget.setVisibility(false);
    widget.draw({5, 6}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
    // drawRect is what the pointer entry points test against, so it follows the offset even while
    // nothing is drawn.
    EXPECT_EQ(widget.drawRect, glm::vec4(5, 6, 30, 40));
}

TEST(WidgetDraw, AnEmptyDrawingEntryRaises) {
    // Its entries are empty std::function objects, and calling one throws std::bad_function_call.
    // The background color gives draw a reason to call one.
    gfx::api::Functions empty;
    gfx::RenderParams params;
    params.api = &empty;
    kwui::Widget widget;
    widget.setBackgroundColor(glm::vec4(1));
    EXPECT_THROW(widget.draw({0, 0}, params), std::bad_function_call);
}

} // namespace
