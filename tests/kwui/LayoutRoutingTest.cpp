#include "fixtures/RecordingDrawApi.h"
#include "kwui/MultipleChildLayout.h"
#include "kwui/SingleChildLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

// A leaf that answers with scripted results and records what reaches it.
class ScriptedWidget : public kwui::Widget {
public:
    explicit ScriptedWidget(glm::vec4 rect) { drawRect = rect; }

    HandleResult keyboardEvent(char key, int flags) override {
        keys.push_back(key);
        return keyAnswer;
    }

    HandleResult pressAnswer = HandleResult::Capture;
    HandleResult releaseAnswer = HandleResult::Release;
    HandleResult keyAnswer = HandleResult::Handled;
    std::vector<MouseBtnState> leftEvents;
    std::vector<MouseBtnState> rightEvents;
    std::vector<char> keys;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        leftEvents.push_back(state);
        return state == MouseBtnState::Down ? pressAnswer : releaseAnswer;
    }
    HandleResult handleRightMouse(float x, float y, MouseBtnState state) override {
        rightEvents.push_back(state);
        return state == MouseBtnState::Down ? pressAnswer : releaseAnswer;
    }
};

// A layout whose own press handling can capture, as a draggable bar does.
class PlainLayout : public kwui::MultipleChildLayout {
public:
    PlainLayout() { drawRect = {0, 0, 500, 500}; }

    std::optional<HandleResult> ownAnswer;
    int ownHandled = 0;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        ++ownHandled;
        return ownAnswer ? *ownAnswer : LayoutInterface::handleLeftMouse(x, y, state);
    }
};

class SingleLayout : public kwui::SingleChildLayout {};

std::shared_ptr<ScriptedWidget> addLeaf(PlainLayout& layout, glm::vec4 rect) {
    auto leaf = std::make_shared<ScriptedWidget>(rect);
    layout.addChild(leaf);
    return leaf;
}

TEST(LayoutHitTest, HighestZOrderWinsThenLastAdded) {
    auto layout = std::make_shared<PlainLayout>();
    auto first = addLeaf(*layout, {0, 0, 100, 100});
    auto second = addLeaf(*layout, {50, 50, 100, 100});
    auto third = addLeaf(*layout, {50, 50, 100, 100});
    EXPECT_EQ(layout->widgetAtPoint({75, 75}), third);
    first->setZOrder(5);
    EXPECT_EQ(layout->widgetAtPoint({75, 75}), first);
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), third);
    EXPECT_EQ(layout->widgetAtPoint({400, 400}), layout);
    EXPECT_EQ(layout->widgetAtPoint({600, 600}), nullptr);
    third->setVisibility(false);
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), second);
    layout->setVisibility(false);
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), nullptr);
}

TEST(LayoutRouting, PressOnNoChildIsHandledByTheLayoutWithoutCapture) {
    auto layout = std::make_shared<PlainLayout>();
    addLeaf(*layout, {0, 0, 10, 10});
    EXPECT_EQ(layout->leftMouseButtonChanged(200, 200, MouseBtnState::Down), HandleResult::Handled);
    EXPECT_EQ(layout->leftMouseButtonChanged(900, 900, MouseBtnState::Down), HandleResult::Handled);
    EXPECT_FALSE(layout->selfCapture);
    EXPECT_EQ(layout->capturedChild, nullptr);
    EXPECT_EQ(layout->ownHandled, 2);
}

TEST(LayoutRouting, ChildAnsweringIgnoredIsNotReplacedByTheLayout) {
    auto layout = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*layout, {0, 0, 10, 10});
    leaf->pressAnswer = HandleResult::Ignored;
    EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_EQ(layout->ownHandled, 0);
    EXPECT_EQ(layout->capturedChild, nullptr);
}

TEST(LayoutRouting, CaptureRunsThroughEveryLevelAndEndsOnRelease) {
    auto root = std::make_shared<PlainLayout>();
    auto inner = std::make_shared<PlainLayout>();
    inner->drawRect = {0, 0, 100, 100};
    root->addChild(inner);
    auto leaf = addLeaf(*inner, {0, 0, 10, 10});
    auto other = addLeaf(*root, {200, 200, 10, 10});

    EXPECT_EQ(root->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_EQ(root->capturedChild, inner);
    EXPECT_EQ(inner->capturedChild, leaf);

    // Right button and keys follow the capture; so does a release far outside.
    leaf->releaseAnswer = HandleResult::Handled;
    EXPECT_EQ(root->rightMouseButtonChanged(205, 205, MouseBtnState::Up), HandleResult::Handled);
    EXPECT_EQ(leaf->rightEvents.size(), 1u);
    EXPECT_EQ(root->keyboardEvent('x', 8), HandleResult::Handled);
    EXPECT_EQ(leaf->keys, std::vector<char>{'x'});
    EXPECT_TRUE(other->keys.empty() && other->rightEvents.empty());

    leaf->releaseAnswer = HandleResult::Release;
    EXPECT_EQ(root->leftMouseButtonChanged(205, 205, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(root->capturedChild, nullptr);
    EXPECT_EQ(inner->capturedChild, nullptr);
    EXPECT_TRUE(other->leftEvents.empty());

    // Routed by position again.
    root->leftMouseButtonChanged(205, 205, MouseBtnState::Down);
    EXPECT_EQ(other->leftEvents.size(), 1u);
}

TEST(LayoutRouting, KeyAnsweredReleaseEndsTheCapture) {
    auto layout = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*layout, {0, 0, 10, 10});
    layout->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    leaf->keyAnswer = HandleResult::Release;
    EXPECT_EQ(layout->keyboardEvent('q', 8), HandleResult::Release);
    EXPECT_EQ(layout->capturedChild, nullptr);
    EXPECT_EQ(layout->keyboardEvent('q', 8), HandleResult::Ignored);
}

TEST(LayoutRouting, SelfCaptureKeepsEventsUntilItsHandlerLetsGo) {
    auto layout = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*layout, {0, 0, 10, 10});
    layout->ownAnswer = HandleResult::Capture;
    EXPECT_EQ(layout->leftMouseButtonChanged(100, 100, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_TRUE(layout->selfCapture);
    EXPECT_TRUE(layout->leftPressed);

    // Over a child, the event still goes to the layout itself; keys answer Capture.
    EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Drag), HandleResult::Capture);
    EXPECT_TRUE(leaf->leftEvents.empty());
    EXPECT_EQ(layout->keyboardEvent('k', 8), HandleResult::Capture);

    layout->ownAnswer = HandleResult::Release;
    EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Up), HandleResult::Release);
    EXPECT_FALSE(layout->selfCapture);
    EXPECT_EQ(layout->keyboardEvent('k', 8), HandleResult::Ignored);
}

TEST(LayoutRouting, HiddenCapturedChildIsSentTheEventAndAnswersRelease) {
    auto root = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*root, {0, 0, 10, 10});
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    ASSERT_TRUE(leaf->leftPressed);
    leaf->setVisibility(false);

    EXPECT_EQ(root->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Release);
    EXPECT_EQ(root->capturedChild, nullptr);
    // A drag must not go on when the widget is shown again.
    EXPECT_FALSE(leaf->leftPressed);
    EXPECT_EQ(leaf->leftEvents.size(), 1u);
}

TEST(LayoutRouting, HiddenCapturedChildEndsTheCaptureOnAKeyWhateverItAnswers) {
    auto root = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*root, {0, 0, 10, 10});
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    leaf->setVisibility(false);
    EXPECT_EQ(root->keyboardEvent('a', 8), HandleResult::Release);
    EXPECT_EQ(root->keyboardEvent('a', 8), HandleResult::Ignored);
}

TEST(LayoutRouting, HiddenBaseWidgetAnswersReleaseToKeys) {
    kwui::Widget widget;
    widget.setVisibility(false);
    EXPECT_EQ(widget.keyboardEvent('a', 8), HandleResult::Release);
}

TEST(LayoutRouting, HiddenLayoutOnTheCapturePathLetsGoAtEveryLevel) {
    auto root = std::make_shared<PlainLayout>();
    auto bar = std::make_shared<PlainLayout>();
    bar->drawRect = {0, 0, 100, 100};
    root->addChild(bar);
    auto field = addLeaf(*bar, {0, 0, 10, 10});
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    ASSERT_EQ(bar->capturedChild, field);
    bar->setVisibility(false);

    EXPECT_EQ(root->keyboardEvent('a', 8), HandleResult::Release);
    EXPECT_EQ(root->capturedChild, nullptr);
    EXPECT_EQ(bar->capturedChild, nullptr);
    EXPECT_TRUE(field->keys.empty());

    // Shown again, the bar routes by position, not to a stale capture.
    bar->setVisibility(true);
    root->leftMouseButtonChanged(50, 50, MouseBtnState::Down);
    EXPECT_EQ(field->leftEvents.size(), 1u);
}

// Hidden during a drag, the bar must still end its child's gesture, or a slider inside goes
// on following the pointer with no button held; a press would start a gesture nobody ends.
TEST(LayoutRouting, HiddenLayoutPassesOnlyTheReleaseOfItsCaptureOnAndThenLetsGo) {
    auto root = std::make_shared<PlainLayout>();
    auto bar = std::make_shared<PlainLayout>();
    bar->drawRect = {0, 0, 100, 100};
    root->addChild(bar);
    auto leaf = addLeaf(*bar, {0, 0, 10, 10});
    const MouseBtnState down = MouseBtnState::Down;
    const MouseBtnState up = MouseBtnState::Up;
    const struct {
        const char* what;
        MouseBtnState state;
        std::vector<MouseBtnState> reached;
    } cases[] = {{"press", down, {down}}, {"release", up, {down, up}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setVisibility(true);
        leaf->leftEvents.clear();
        root->leftMouseButtonChanged(5, 5, down);
        bar->setVisibility(false);

        EXPECT_EQ(root->leftMouseButtonChanged(400, 400, c.state), HandleResult::Release);
        EXPECT_EQ(leaf->leftEvents, c.reached);
        EXPECT_EQ(root->capturedChild, nullptr);
        EXPECT_EQ(bar->capturedChild, nullptr);
    }
    EXPECT_FALSE(leaf->leftPressed);
}

TEST(LayoutRouting, HiddenLayoutsOfEitherKindRouteNoPressToTheirChildren) {
    auto multiple = std::make_shared<PlainLayout>();
    auto multipleChild = addLeaf(*multiple, {0, 0, 10, 10});
    auto single = std::make_shared<SingleLayout>();
    auto singleChild = std::make_shared<ScriptedWidget>(glm::vec4(0, 0, 10, 10));
    single->setChild(singleChild);
    const struct {
        const char* kind;
        std::shared_ptr<kwui::LayoutInterface> layout;
        std::shared_ptr<ScriptedWidget> child;
    } cases[] = {{"multiple children", multiple, multipleChild}, {"single child", single, singleChild}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.layout->setVisibility(false);
        EXPECT_EQ(c.layout->widgetAtPoint({5, 5}), nullptr);
        EXPECT_EQ(c.layout->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
        EXPECT_EQ(c.layout->rightMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
        EXPECT_TRUE(c.child->leftEvents.empty());
        EXPECT_TRUE(c.child->rightEvents.empty());
        EXPECT_EQ(c.layout->capturedChild, nullptr);
    }
}

TEST(LayoutRouting, NoCaptureMeansKeysAreIgnored) {
    auto layout = std::make_shared<PlainLayout>();
    addLeaf(*layout, {0, 0, 10, 10});
    EXPECT_EQ(layout->keyboardEvent('a', 8), HandleResult::Ignored);
}

TEST(LayoutPointer, EveryWidgetSeesEveryMoveEvenUnderAHiddenLayout) {
    auto root = std::make_shared<PlainLayout>();
    auto hiddenLayout = std::make_shared<PlainLayout>();
    root->addChild(hiddenLayout);
    auto shown = addLeaf(*hiddenLayout, {0, 0, 10, 10});
    auto hiddenLeaf = addLeaf(*hiddenLayout, {0, 0, 10, 10});
    hiddenLeaf->setVisibility(false);
    hiddenLayout->setVisibility(false);

    EXPECT_EQ(root->mousePositionChanged(5, 5), HandleResult::Handled);
    EXPECT_TRUE(root->hovered);
    EXPECT_FALSE(hiddenLayout->hovered);
    EXPECT_TRUE(shown->hovered);
    EXPECT_FALSE(hiddenLeaf->hovered);
    // No button reaches them: the hidden layout hit-tests to nothing.
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    EXPECT_TRUE(shown->leftEvents.empty());
}

TEST(LayoutZOrder, ChildrenGetOneMoreAndHiddenOnesFreeze) {
    auto layout = std::make_shared<PlainLayout>();
    layout->setZOrder(3);
    auto child = addLeaf(*layout, {0, 0, 1, 1});
    EXPECT_EQ(child->getZOrder(), 4);
    EXPECT_EQ(child->getParent(), layout);

    child->setVisibility(false);
    layout->setZOrder(7);
    EXPECT_EQ(child->getZOrder(), 4);
    child->setVisibility(true);
    layout->layout(Constraints{0, 0, 10, 10}, 1.0f);
    EXPECT_EQ(child->getZOrder(), 8);

    auto explicitChild = std::make_shared<ScriptedWidget>(glm::vec4(0));
    layout->addChild(explicitChild, 20);
    EXPECT_EQ(explicitChild->getZOrder(), 20);
}

TEST(LayoutZOrder, NestedLayoutsPassTheirLevelOn) {
    auto root = std::make_shared<PlainLayout>();
    auto inner = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*inner, {0, 0, 1, 1});
    root->addChild(inner);
    EXPECT_EQ(leaf->getZOrder(), 2);
}

TEST(LayoutLayout, PlainLayoutRecordsInitialPositionsAndAlwaysRuns) {
    auto layout = std::make_shared<PlainLayout>();
    auto first = addLeaf(*layout, {0, 0, 1, 1});
    first->setPosition({3, 4});
    layout->dirty = true;
    layout->layout(Constraints{0, 0, 10, 10}, 2.0f);
    EXPECT_EQ(layout->initialPositions, std::vector<glm::vec2>{glm::vec2(3, 4)});
    EXPECT_FALSE(layout->dirty);
    EXPECT_FLOAT_EQ(layout->effectiveScale, 2.0f);
    EXPECT_FLOAT_EQ(layout->lastScale, 2.0f);

    auto second = addLeaf(*layout, {0, 0, 1, 1});
    second->setPosition({5, 6});
    first->setPosition({7, 8});
    layout->layout(Constraints{0, 0, 10, 10}, 2.0f);
    EXPECT_EQ(layout->initialPositions, (std::vector<glm::vec2>{{7, 8}, {5, 6}}));

    layout->setVisibility(false);
    EXPECT_EQ(layout->layout(Constraints{0, 0, 10, 10}, 2.0f), glm::vec2(0, 0));
}

TEST(LayoutDraw, LayoutBackgroundUnderChildrenDrawnAtItsOrigin) {
    korvid::test::RecordingDrawApi recorder;
    auto layout = std::make_shared<PlainLayout>();
    layout->setPosition({10, 10});
    layout->setSize({100, 100});
    layout->setBackgroundColor(glm::vec4(1));
    auto child = std::make_shared<kwui::Widget>();
    child->setPosition({5, 5});
    child->setSize({1, 1});
    child->setBackgroundColor(glm::vec4(0.5f));
    layout->addChild(child);
    layout->draw({100, 100}, recorder.params);

    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].layer, 0u);
    EXPECT_EQ(recorder.commands[1].layer, 1u);
    EXPECT_EQ(child->drawRect, glm::vec4(115, 115, 1, 1));

    recorder.commands.clear();
    layout->setVisibility(false);
    layout->draw({100, 100}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
}

TEST(SingleChildLayout, WithoutChildIsEmptyAndAnswersMovesWithHandled) {
    auto layout = std::make_shared<SingleLayout>();
    EXPECT_EQ(layout->layout(Constraints{0, 0, 10, 10}, 1.0f), glm::vec2(0, 0));
    EXPECT_EQ(layout->widgetAtPoint({0, 0}), nullptr);
    EXPECT_EQ(layout->mousePositionChanged(0, 0), HandleResult::Handled);
}

TEST(SingleChildLayout, ChildSharesTheZOrderAndIsHitOrNothing) {
    auto layout = std::make_shared<SingleLayout>();
    layout->setZOrder(3);
    auto child = std::make_shared<ScriptedWidget>(glm::vec4(0, 0, 10, 10));
    child->setPosition({4, 0});
    layout->setChild(child);
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getParent(), layout);
    EXPECT_EQ(layout->widgetAtPoint({5, 5}), child);
    EXPECT_EQ(layout->widgetAtPoint({50, 5}), nullptr);
    EXPECT_EQ(layout->mousePositionChanged(50, 5), HandleResult::Ignored);
    layout->setZOrder(6);
    EXPECT_EQ(child->getZOrder(), 6);
    layout->layout(Constraints{0, 0, 10, 10}, 1.0f);
    EXPECT_EQ(layout->initialPosition, glm::vec2(4, 0));
}

TEST(LayoutOwnership, ALayoutNotOwnedBySharedPointerCannotTakeChildren) {
    PlainLayout layout;
    auto child = std::make_shared<kwui::Widget>();
    EXPECT_THROW(layout.addChild(child), std::bad_weak_ptr);
}

} // namespace
