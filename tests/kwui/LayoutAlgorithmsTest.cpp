/*
 * Checks the arithmetic of the layouts that size and place children: Container, StackLayout and
 * Align. Each test builds a small tree around leaves of known size, calls layout with constraints
 * and a scale, then compares the returned size, the children's positions and often the constraints
 * they were handed. Values set on widgets are unscaled; constraints passed to layout and the
 * results are already scaled. Y grows upward, so the first child of a column has the largest y.
 */
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Align.h"
#include "kwui/Button.h"
#include "kwui/Container.h"
#include "kwui/StackLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kwui::Constraints;
using Orientation = kwui::StackLayout::Orientation;

// A leaf of fixed size that remembers the constraints it was given.
class FixedWidget : public kwui::Widget {
public:
    // Minimum and maximum are equal, so only one size is possible; it is kept unscaled and
    // multiplied in updateSize.
    explicit FixedWidget(glm::vec2 fixedSize) {
        sizeOverride = Constraints{fixedSize.x, fixedSize.y, fixedSize.x, fixedSize.y};
    }
    Constraints given;

protected:
    void updateSize(const Constraints& constraints) override {
        // Stored as handed over, not narrowed by the override: the padding test's leaf is fixed at
        // 0 by 0 and still records 752 by 552.
        given = constraints;
        size = glm::vec2(sizeOverride->maxWidth, sizeOverride->maxHeight) * effectiveScale;
    }
};

std::shared_ptr<FixedWidget> fixed(glm::vec2 size) {
    return std::make_shared<FixedWidget>(size);
}

constexpr Constraints screen{0, 0, 800, 600};

TEST(Container, TakesAllTheRoomWithOrWithoutChildren) {
    auto container = std::make_shared<kwui::Container>();
    EXPECT_EQ(container->layout(screen, 1.0f), glm::vec2(800, 600));
    // A small child must not shrink the container to its content: it takes the maximum either way.
    container->addChild(fixed({10, 10}));
    EXPECT_EQ(container->layout(Constraints{700, 500, 800, 600}, 1.0f), glm::vec2(800, 600));
}

struct PaddingCase {
    float scale;
    Constraints expectedChild;
    glm::vec2 expectedOffset;
};

class ContainerPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(ContainerPadding, ShrinksChildConstraintsAndOffsetsTheirOrigin) {
    const PaddingCase& c = GetParam();
    korvid::test::RecordingDrawApi recorder;
    auto container = std::make_shared<kwui::Container>();
    container->padding = glm::vec4(32, 16, 16, 32);
    auto child = fixed({0, 0});
    child->setBackgroundColor(glm::vec4(1));
    container->addChild(child);
    container->layout(screen, c.scale);
    EXPECT_EQ(child->given, c.expectedChild);
    // Drawn at the origin, so the first two values of the child's rectangle are the padding offset
    // alone.
    container->draw({0, 0}, recorder.params);
    EXPECT_EQ(glm::vec2(child->drawRect), c.expectedOffset);
}

// The padding takes 32 + 16 = 48 off each direction, times the scale. At 2 that is 96, so 800 by
// 600 becomes 704 by 504; at 20 it is 960, more than the room. The offset has no such limit: 32 *
// 20 = 640. Cases are named by index because a test name cannot hold the point of a printed float.
INSTANTIATE_TEST_SUITE_P(Scales, ContainerPadding,
                         ::testing::Values(PaddingCase{1.0f, {0, 0, 752, 552}, {32, 16}},
                                           PaddingCase{2.0f, {0, 0, 704, 504}, {64, 32}},
                                           // Padding larger than the room floors at zero.
                                           PaddingCase{20.0f, {0, 0, 0, 0}, {640, 320}}),
                         [](const auto& info) { return "scale" + std::to_string(info.index); });

TEST(Container, OverrideLimitsItsSizeAndChildOffsetsScale) {
    auto container = std::make_shared<kwui::Container>();
    container->sizeOverride = Constraints{100, 50, 300, 50};
    auto child = fixed({1, 1});
    child->setPosition({10, 20});
    container->addChild(child);
    // The override is scaled first: 300 by 50 gives 600 by 100. That becomes the child's maximum,
    // while its minimum stays the incoming 20 by 20, not the override's.
    EXPECT_EQ(container->layout(Constraints{20, 20, 800, 600}, 2.0f), glm::vec2(600, 100));
    EXPECT_EQ(child->given, (Constraints{20, 20, 600, 100}));
    EXPECT_EQ(child->getPosition(), glm::vec2(20, 40));
    // Offsets come from the recorded positions, not from the last placement.
    container->layout(screen, 2.0f);
    EXPECT_EQ(child->getPosition(), glm::vec2(20, 40));
}

struct StackCase {
    const char* name;
    Orientation orientation;
    std::vector<glm::vec2> childSizes;
    // Indexed together with childSizes, so both need the same length.
    std::vector<bool> hidden;
    std::vector<glm::vec2> expectedPositions; // of the visible children
    glm::vec2 expectedSize;
};

class Stack : public ::testing::TestWithParam<StackCase> {};

TEST_P(Stack, PlacesChildrenAndSumsSpacing) {
    const StackCase& c = GetParam();
    auto stack = std::make_shared<kwui::StackLayout>(c.orientation);
    std::vector<std::shared_ptr<FixedWidget>> children;
    for (std::size_t index = 0; index < c.childSizes.size(); ++index) {
        children.push_back(fixed(c.childSizes[index]));
        children.back()->setVisibility(!c.hidden[index]);
        stack->addChild(children.back());
    }
    EXPECT_EQ(stack->layout(screen, 1.0f), c.expectedSize);
    // Advances for visible children only, as expectedPositions has no entry for a hidden one.
    std::size_t expected = 0;
    for (std::size_t index = 0; index < children.size(); ++index) {
        if (!c.hidden[index]) {
            EXPECT_EQ(children[index]->getPosition(), c.expectedPositions[expected++]) << index;
            // Each visible child is offered the whole room, not what earlier ones left over.
            EXPECT_EQ(children[index]->given, screen);
        }
    }
}

// The gap is 8. A column's last child sits at 0 with the others above it: 20 + 8 = 28, and 28 + 30
// = 58 high. A hidden child adds nothing to a column, but in a row it still costs its gap: 30 + 8
// + 8 = 46. The running y loses its fraction: 10.6 + 8 = 18.6 becomes 18, and the height 18 + 5 =
// 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stack,
    ::testing::Values(
        StackCase{"column", Orientation::Vertical, {{30, 30}, {40, 20}}, {false, false}, {{0, 28}, {0, 0}}, {40, 58}},
        StackCase{"columnHiddenMiddle",
                  Orientation::Vertical,
                  {{30, 30}, {5, 5}, {40, 20}},
                  {false, true, false},
                  {{0, 28}, {0, 0}},
                  {40, 58}},
        StackCase{"columnTruncatesRunningY",
                  Orientation::Vertical,
                  {{10, 5}, {10, 10.6f}},
                  {false, false},
                  {{0, 18}, {0, 0}},
                  {10, 23}},
        StackCase{"row", Orientation::Horizontal, {{30, 10}, {20, 25}}, {false, false}, {{0, 0}, {38, 0}}, {58, 25}},
        StackCase{"rowHiddenMiddleTakesSpacing",
                  Orientation::Horizontal,
                  {{30, 10}, {5, 5}, {20, 25}},
                  {false, true, false},
                  {{0, 0}, {46, 0}},
                  {66, 25}},
        StackCase{"emptyColumn", Orientation::Vertical, {}, {}, {}, {0, -8}},
        StackCase{"emptyRow", Orientation::Horizontal, {}, {}, {}, {-8, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stack, AddsNoDrawingLayer) {
    auto container = std::make_shared<kwui::Container>();
    container->setZOrder(1);
    auto stack = std::make_shared<kwui::StackLayout>(Orientation::Horizontal);
    auto button = std::make_shared<kwui::Button>();
    container->addChild(stack);
    stack->addChild(button);
    container->layout(screen, 1.0f);
    EXPECT_EQ(stack->getZOrder(), 2);
    // The stack hands its own order on unchanged, so the button is at 2, not 3.
    EXPECT_EQ(button->getZOrder(), 2);
    EXPECT_EQ(stack->getIntrinsicSize(), glm::vec2(0, 0));
}

struct AlignCase {
    const char* name;
    kwui::Align::Type type;
    glm::vec2 expectedChildPosition;
    glm::vec2 expectedSize;
};

class AlignType : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignType, PlacesTheChildInItsMaximumRoom) {
    const AlignCase& c = GetParam();
    auto align = std::make_shared<kwui::Align>(c.type);
    auto child = fixed({100, 40});
    align->setChild(child);
    EXPECT_EQ(align->layout(Constraints{0, 0, 400, 100}, 1.0f), c.expectedSize);
    EXPECT_EQ(child->getPosition(), c.expectedChildPosition);
}

// Top puts the child at 100 - 40 = 60, centring at (100 - 40) / 2 = 30. Only Center takes the full
// width, to place the child at (400 - 100) / 2 = 150.
INSTANTIATE_TEST_SUITE_P(
    Types, AlignType,
    ::testing::Values(AlignCase{"top", kwui::Align::Type::Top, {0, 60}, {100, 100}},
                      AlignCase{"verticalCenter", kwui::Align::Type::VerticalCenter, {0, 30}, {100, 100}},
                      AlignCase{"center", kwui::Align::Type::Center, {150, 30}, {400, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Align, MarginIsTheChildsFirstXScaled) {
    auto align = std::make_shared<kwui::Align>(kwui::Align::Type::VerticalCenterWithMargin);
    auto child = fixed({10, 10});
    child->setPosition({16, 0});
    align->setChild(child);
    // The margin is 16 * 1.5 = 24, beside a child scaled to 15. Were it read again after this
    // call, the stored 24 would become 36 and the width 51.
    EXPECT_EQ(align->layout(Constraints{0, 0, 400, 100}, 1.5f), glm::vec2(15 + 24, 100));
    EXPECT_EQ(child->getPosition(), glm::vec2(24, 42.5f));
    // The margin stays that of the first layout although the child was moved.
    EXPECT_EQ(align->layout(Constraints{0, 0, 400, 100}, 1.5f), glm::vec2(15 + 24, 100));
}

TEST(Align, OverrideLimitsTheChildsMaximum) {
    auto align = std::make_shared<kwui::Align>(kwui::Align::Type::Center);
    align->sizeOverride = Constraints{0, 0, 200, 50};
    auto child = fixed({100, 40});
    align->setChild(child);
    EXPECT_EQ(align->layout(Constraints{0, 0, 400, 100}, 1.0f), glm::vec2(200, 50));
    EXPECT_EQ(child->given, (Constraints{0, 0, 200, 50}));
    // Centred in the limited room: (200 - 100) / 2 = 50 and (50 - 40) / 2 = 5.
    EXPECT_EQ(child->getPosition(), glm::vec2(50, 5));
}

} // namespace
