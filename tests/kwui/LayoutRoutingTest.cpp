/*
 * Checks how layouts pass mouse, key and pointer events down a widget tree, and how z-order,
 * positions and visibility work between parent and child. Leaves give preset answers and log what
 * arrives, so a test can tell who received an event and what came back. A press is routed by
 * position; if the answer is Capture, each level on the path remembers its holder, and that
 * button's later events follow it until the release. Keys take a separate path, through
 * keyboardChild, to a widget that wants them.
 */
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
    // The rectangle is x, y, width and height. Hit tests read it, so setting it by hand spares a
    // layout and a draw before routing.
    explicit ScriptedWidget(glm::vec4 rect) { drawRect = rect; }

    HandleResult keyboardEvent(char key, int flags) override {
        keys.push_back(key);
        return keyAnswer;
    }
    // Looks at the leaf's own flags only. A hidden layout above does not show here, so the layouts
    // on the path have to account for themselves.
    bool wantsKeyboard() const override { return focused && !hidden; }
    void loseKeyboardFocus() override {
        focused = false;
        ++focusLosses;
    }

    // With these defaults a click is a whole gesture: the press captures and the release lets go.
    HandleResult pressAnswer = HandleResult::Capture;
    HandleResult releaseAnswer = HandleResult::Release;
    HandleResult keyAnswer = HandleResult::Handled;
    std::vector<MouseBtnState> leftEvents;
    std::vector<MouseBtnState> rightEvents;
    std::vector<char> keys;
    // As a text field: a click focuses it for keys.
    bool focusOnRelease = false;
    // Set by a release when focusOnRelease is on, cleared by loseKeyboardFocus.
    bool focused = false;
    int focusLosses = 0;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        leftEvents.push_back(state);
        // Answers Capture in place of releaseAnswer. The mouse gesture still ends with this
        // release; what stays with the leaf is the keyboard.
        if (focusOnRelease && state == MouseBtnState::Up) {
            focused = true;
            return HandleResult::Capture;
        }
        // Anything but a press gets releaseAnswer, a drag included.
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
    // Spans 0 to 500 both ways, so 400, 400 is a point on the layout itself and 600, 600 one
    // outside it.
    PlainLayout() { drawRect = {0, 0, 500, 500}; }

    // Empty leaves the answer to the base class; a value replaces it for presses, drags and
    // releases alike.
    std::optional<HandleResult> ownAnswer;
    // Tells an Ignored that came from the layout's own handler apart from one handed up by a
    // child.
    int ownHandled = 0;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override {
        ++ownHandled;
        return ownAnswer ? *ownAnswer : LayoutInterface::handleLeftMouse(x, y, state);
    }
};

class SingleLayout : public kwui::SingleChildLayout {};

// The layout comes by reference but must already be owned by a shared_ptr, or addChild throws.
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
    // All three contain this point at the same z-order, so the last added wins.
    EXPECT_EQ(layout->widgetAtPoint({75, 75}), third);
    first->setZOrder(5);
    EXPECT_EQ(layout->widgetAtPoint({75, 75}), first);
    // The first child ends at 100, so its higher order does not count here.
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), third);
    // With no child at the point the layout is its own target; outside its rectangle there is
    // none.
    EXPECT_EQ(layout->widgetAtPoint({400, 400}), layout);
    EXPECT_EQ(layout->widgetAtPoint({600, 600}), nullptr);
    third->setVisibility(false);
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), second);
    layout->setVisibility(false);
    EXPECT_EQ(layout->widgetAtPoint({120, 120}), nullptr);
}

TEST(LayoutRouting, PressOnNoChildGoesOnUntakenWithoutCapture) {
    auto layout = std::make_shared<PlainLayout>();
    addLeaf(*layout, {0, 0, 10, 10});
    EXPECT_EQ(layout->leftMouseButtonChanged(200, 200, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_EQ(layout->leftMouseButtonChanged(900, 900, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_FALSE(layout->leftCapture.held());
    // The press outside the layout's rectangle came to its own handler too, hence 2.
    EXPECT_EQ(layout->ownHandled, 2);
}

// A bar's icon or text ignores presses; the bar takes them as its own.
class ClaimingLayout : public PlainLayout {
protected:
    bool claimsIgnoredPresses() const override { return true; }
};

TEST(LayoutRouting, AChildsIgnoredPressIsTheLayoutsOwnOnlyWhenItClaimsSuch) {
    for (const bool claiming : {false, true}) {
        SCOPED_TRACE(claiming ? "claiming" : "plain");
        std::shared_ptr<PlainLayout> layout =
            claiming ? std::make_shared<ClaimingLayout>() : std::make_shared<PlainLayout>();
        // Set for both kinds, so an Ignored from the plain layout shows that its handler was not
        // asked, not that it refused.
        layout->ownAnswer = HandleResult::Capture;
        auto leaf = addLeaf(*layout, {0, 0, 10, 10});
        leaf->pressAnswer = HandleResult::Ignored;
        EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Down),
                  claiming ? HandleResult::Capture : HandleResult::Ignored);
        EXPECT_EQ(layout->ownHandled, claiming ? 1 : 0);
        EXPECT_EQ(layout->leftCapture.self, claiming);
        // The leaf that ignored the press must not stay recorded as holder, or the release would
        // go to it.
        EXPECT_EQ(layout->leftCapture.child, nullptr);
    }
}

TEST(LayoutRouting, AGestureRunsThroughEveryLevelAndEndsOnItsButtonsRelease) {
    auto root = std::make_shared<PlainLayout>();
    auto inner = std::make_shared<PlainLayout>();
    inner->drawRect = {0, 0, 100, 100};
    root->addChild(inner);
    auto leaf = addLeaf(*inner, {0, 0, 10, 10});
    // Lies under the later release, to show that position does not count while a gesture runs.
    auto other = addLeaf(*root, {200, 200, 10, 10});

    EXPECT_EQ(root->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Capture);
    // Each level records its direct child only, so a release finds the leaf by following the
    // records down.
    EXPECT_EQ(root->leftCapture.child, inner);
    EXPECT_EQ(inner->leftCapture.child, leaf);

    // The release far outside still goes to the holder, and ends the gesture whatever it answers.
    leaf->releaseAnswer = HandleResult::Handled;
    EXPECT_EQ(root->leftMouseButtonChanged(205, 205, MouseBtnState::Up), HandleResult::Handled);
    EXPECT_EQ(leaf->leftEvents, (std::vector<MouseBtnState>{MouseBtnState::Down, MouseBtnState::Up}));
    EXPECT_FALSE(root->leftCapture.held());
    EXPECT_FALSE(inner->leftCapture.held());
    EXPECT_TRUE(other->leftEvents.empty());

    // Routed by position again.
    root->leftMouseButtonChanged(205, 205, MouseBtnState::Down);
    EXPECT_EQ(other->leftEvents.size(), 1u);
}

// Both buttons on one widget: the second button is ignored while the first one's gesture runs,
// in either order of releases, and nothing is held once both are up.
TEST(LayoutRouting, OneGestureAtATimeWhateverTheOrderOfTheButtons) {
    enum Event { leftDown, leftUp, rightDown, rightUp };
    // In the first case the left press captures, the right press is swallowed and the left release
    // ends the gesture. The right release then finds nothing held and goes by position, so the
    // leaf sees a lone Up. In the second case the right release comes while the left button still
    // holds, and is swallowed as well. The last two cases are the same with the buttons exchanged.
    const struct {
        const char* order;
        std::vector<Event> events;
        std::vector<MouseBtnState> leftReached;
        std::vector<MouseBtnState> rightReached;
    } cases[] = {
        {"left first, left up first",
         {leftDown, rightDown, leftUp, rightUp},
         {MouseBtnState::Down, MouseBtnState::Up},
         {MouseBtnState::Up}},
        {"left first, right up first",
         {leftDown, rightDown, rightUp, leftUp},
         {MouseBtnState::Down, MouseBtnState::Up},
         {}},
        {"right first, right up first",
         {rightDown, leftDown, rightUp, leftUp},
         {MouseBtnState::Up},
         {MouseBtnState::Down, MouseBtnState::Up}},
        {"right first, left up first",
         {rightDown, leftDown, leftUp, rightUp},
         {},
         {MouseBtnState::Down, MouseBtnState::Up}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        auto root = std::make_shared<PlainLayout>();
        auto leaf = addLeaf(*root, {0, 0, 10, 10});
        for (const Event event : c.events) {
            const MouseBtnState state =
                event == leftDown || event == rightDown ? MouseBtnState::Down : MouseBtnState::Up;
            const HandleResult result = event == leftDown || event == leftUp
                                            ? root->leftMouseButtonChanged(5, 5, state)
                                            : root->rightMouseButtonChanged(5, 5, state);
            // A swallowed event must not look to the caller like one that nobody took.
            EXPECT_NE(result, HandleResult::Ignored);
        }
        // A release whose press was ignored is routed by position once nothing is held.
        EXPECT_EQ(leaf->leftEvents, c.leftReached);
        EXPECT_EQ(leaf->rightEvents, c.rightReached);
        EXPECT_FALSE(root->leftCapture.held() || root->rightCapture.held());
        // Also covers the lone Up: a release without its press must leave no button marked as
        // pressed.
        EXPECT_FALSE(leaf->leftPressed || leaf->rightPressed);
    }
}

TEST(LayoutRouting, SelfCaptureKeepsItsButtonsEventsUntilTheRelease) {
    auto layout = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*layout, {0, 0, 10, 10});
    // Makes the layout the holder, as no child lies at 100, 100.
    layout->ownAnswer = HandleResult::Capture;
    EXPECT_EQ(layout->leftMouseButtonChanged(100, 100, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_TRUE(layout->leftCapture.self);
    EXPECT_TRUE(layout->leftPressed);

    // Over a child, the event still goes to the layout itself; it holds no keyboard.
    EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Drag), HandleResult::Capture);
    EXPECT_TRUE(leaf->leftEvents.empty());
    EXPECT_FALSE(layout->wantsKeyboard());
    EXPECT_EQ(layout->keyboardEvent('k', 8), HandleResult::Ignored);

    // The release is answered with Capture, yet the hold ends: the button going up decides, not
    // the answer.
    EXPECT_EQ(layout->leftMouseButtonChanged(5, 5, MouseBtnState::Up), HandleResult::Capture);
    EXPECT_FALSE(layout->leftCapture.held());
    EXPECT_FALSE(layout->leftPressed);
}

// Keys go through every level to the one child that wants them, as long as it does.
TEST(LayoutRouting, KeysReachOnlyTheChildThatWantsThemUntilALeftPressAnywhere) {
    auto root = std::make_shared<PlainLayout>();
    auto bar = std::make_shared<PlainLayout>();
    bar->drawRect = {0, 0, 100, 100};
    root->addChild(bar);
    auto field = addLeaf(*bar, {0, 0, 10, 10});
    auto button = addLeaf(*root, {200, 200, 10, 10});
    field->focusOnRelease = true;
    // The field takes focus on the release, so a whole click is needed before the root is asked.
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Up);
    // Asked at the root but decided by the field two levels down.
    ASSERT_TRUE(root->wantsKeyboard());

    EXPECT_EQ(root->keyboardEvent('a', 8), HandleResult::Handled);
    EXPECT_EQ(field->keys, std::vector<char>{'a'});
    // A right press leaves the typing alone.
    root->rightMouseButtonChanged(205, 205, MouseBtnState::Down);
    root->rightMouseButtonChanged(205, 205, MouseBtnState::Up);
    EXPECT_TRUE(root->wantsKeyboard());

    // A left press elsewhere ends the typing and still reaches what it landed on.
    EXPECT_EQ(root->leftMouseButtonChanged(205, 205, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_EQ(field->focusLosses, 1);
    EXPECT_EQ(button->leftEvents, std::vector<MouseBtnState>{MouseBtnState::Down});
    EXPECT_FALSE(root->wantsKeyboard());
    EXPECT_EQ(root->keyboardEvent('b', 8), HandleResult::Ignored);
    EXPECT_EQ(field->keys, std::vector<char>{'a'});
    EXPECT_EQ(root->keyboardChild, nullptr);
}

TEST(LayoutRouting, AHiddenLayoutOnTheKeyboardPathTakesNoKeys) {
    auto root = std::make_shared<PlainLayout>();
    auto bar = std::make_shared<PlainLayout>();
    bar->drawRect = {0, 0, 100, 100};
    root->addChild(bar);
    auto field = addLeaf(*bar, {0, 0, 10, 10});
    field->focusOnRelease = true;
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Up);
    // The field's own visibility is not touched. Hiding the layout between it and the root has to
    // be enough to stop the keys.
    bar->setVisibility(false);

    EXPECT_FALSE(root->wantsKeyboard());
    EXPECT_EQ(root->keyboardEvent('a', 8), HandleResult::Ignored);
    EXPECT_TRUE(field->keys.empty());
    EXPECT_EQ(root->keyboardChild, nullptr);
}

// Hidden during a drag, the holder must still end its gesture, or a slider inside goes on
// following the pointer with no button held once it is shown again.
TEST(LayoutRouting, AHiddenHolderIsSentItsReleaseAndLetsGo) {
    auto root = std::make_shared<PlainLayout>();
    auto bar = std::make_shared<PlainLayout>();
    bar->drawRect = {0, 0, 100, 100};
    root->addChild(bar);
    auto leaf = addLeaf(*bar, {0, 0, 10, 10});
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    // Without a press that arrived, the check after the release would pass for nothing.
    ASSERT_TRUE(leaf->leftPressed);
    bar->setVisibility(false);

    // The point is outside the bar, and the bar is hidden, so only the recorded captures can bring
    // the release to the leaf.
    root->leftMouseButtonChanged(400, 400, MouseBtnState::Up);
    EXPECT_FALSE(leaf->leftPressed);
    EXPECT_FALSE(root->leftCapture.held());
    EXPECT_FALSE(bar->leftCapture.held());

    // Shown again, the bar routes by position, not to a stale gesture.
    bar->setVisibility(true);
    // Drops the events of the first gesture so that the comparison covers the new press alone.
    leaf->leftEvents.clear();
    root->leftMouseButtonChanged(5, 5, MouseBtnState::Down);
    EXPECT_EQ(leaf->leftEvents, std::vector<MouseBtnState>{MouseBtnState::Down});
}

TEST(LayoutRouting, HiddenLayoutsOfEitherKindRouteNoPressToTheirChildren) {
    auto multiple = std::make_shared<PlainLayout>();
    auto multipleChild = addLeaf(*multiple, {0, 0, 10, 10});
    auto single = std::make_shared<SingleLayout>();
    auto singleChild = std::make_shared<ScriptedWidget>(glm::vec4(0, 0, 10, 10));
    single->setChild(singleChild);
    // Held through the common base, so one loop puts the same questions to both kinds.
    const struct {
        const char* kind;
        std::shared_ptr<kwui::LayoutInterface> layout;
        std::shared_ptr<ScriptedWidget> child;
    } cases[] = {{"multiple children", multiple, multipleChild}, {"single child", single, singleChild}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The children stay visible with 5, 5 inside their rectangles; the hidden layout alone has
        // to keep the press from them.
        c.layout->setVisibility(false);
        EXPECT_EQ(c.layout->widgetAtPoint({5, 5}), nullptr);
        EXPECT_EQ(c.layout->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
        EXPECT_EQ(c.layout->rightMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Ignored);
        EXPECT_TRUE(c.child->leftEvents.empty());
        EXPECT_TRUE(c.child->rightEvents.empty());
        EXPECT_FALSE(c.layout->leftCapture.held() || c.layout->rightCapture.held());
    }
}

TEST(LayoutRouting, NoCaptureMeansKeysAreIgnored) {
    auto layout = std::make_shared<PlainLayout>();
    addLeaf(*layout, {0, 0, 10, 10});
    // The leaf would answer Handled if asked, but it has no focus, so the key stops at the layout.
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
    // hovered depends on the widget's own visibility, not on that of the layouts above it, so a
    // true value does not prove that the widget is on screen.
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
    // The hidden child is passed over and stays at 4. Once it is shown, the next layout brings it
    // to 7 + 1 = 8.
    layout->setZOrder(7);
    EXPECT_EQ(child->getZOrder(), 4);
    child->setVisibility(true);
    layout->layout(Constraints{0, 0, 10, 10}, 1.0f);
    EXPECT_EQ(child->getZOrder(), 8);

    auto explicitChild = std::make_shared<ScriptedWidget>(glm::vec4(0));
    // An order given with the child is used as it is, in place of the layout's 7 + 1.
    layout->addChild(explicitChild, 20);
    EXPECT_EQ(explicitChild->getZOrder(), 20);
}

TEST(LayoutZOrder, NestedLayoutsPassTheirLevelOn) {
    auto root = std::make_shared<PlainLayout>();
    auto inner = std::make_shared<PlainLayout>();
    auto leaf = addLeaf(*inner, {0, 0, 1, 1});
    // The leaf was attached first, so adding its parent has to renumber what is already below:
    // root 0, inner 1, leaf 2.
    root->addChild(inner);
    EXPECT_EQ(leaf->getZOrder(), 2);
}

TEST(LayoutLayout, PlainLayoutRecordsInitialPositionsAndAlwaysRuns) {
    auto layout = std::make_shared<PlainLayout>();
    auto first = addLeaf(*layout, {0, 0, 1, 1});
    first->setPosition({3, 4});
    layout->dirty = true;
    layout->layout(Constraints{0, 0, 10, 10}, 2.0f);
    // Recorded as set, without the scale of 2.
    EXPECT_EQ(layout->initialPositions, std::vector<glm::vec2>{glm::vec2(3, 4)});
    EXPECT_FALSE(layout->dirty);
    EXPECT_FLOAT_EQ(layout->effectiveScale, 2.0f);
    EXPECT_FLOAT_EQ(layout->lastScale, 2.0f);

    auto second = addLeaf(*layout, {0, 0, 1, 1});
    second->setPosition({5, 6});
    first->setPosition({7, 8});
    // After a child is added both positions are recorded afresh, which also picks up the first
    // child's move to 7, 8.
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
    // One layer above the layout's background, which keeps the child on top of it.
    EXPECT_EQ(recorder.commands[1].layer, 1u);
    // Origins add up on the way down: 100 + 10 + 5 = 115.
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
    // The only child shares the layout's 3 instead of getting 4, so the wrapper adds no level.
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getParent(), layout);
    EXPECT_EQ(layout->widgetAtPoint({5, 5}), child);
    // Unlike a PlainLayout, this layout does not offer itself when the child is missed, and a move
    // that misses is Ignored, not Handled as without a child.
    EXPECT_EQ(layout->widgetAtPoint({50, 5}), nullptr);
    EXPECT_EQ(layout->mousePositionChanged(50, 5), HandleResult::Ignored);
    layout->setZOrder(6);
    EXPECT_EQ(child->getZOrder(), 6);
    layout->layout(Constraints{0, 0, 10, 10}, 1.0f);
    EXPECT_EQ(layout->initialPosition, glm::vec2(4, 0));
}

TEST(LayoutOwnership, ALayoutNotOwnedBySharedPointerCannotTakeChildren) {
    // A local variable has no shared_ptr owner, so the layout cannot give out a shared pointer to
    // itself, as a child's link to its parent requires.
    PlainLayout layout;
    auto child = std::make_shared<kwui::Widget>();
    EXPECT_THROW(layout.addChild(child), std::bad_weak_ptr);
}

} // namespace
