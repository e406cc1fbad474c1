/*
 * Drives ImControl::buildUniformControl in a real ImGui window and checks what the mouse does to
 * the uniform's value. show() installs a content function that builds one control, runs a frame
 * and records the control's rectangle; the tests then aim drags and taps at points worked out from
 * it and compare the value. Since show() has to run before the rectangle means anything, each new
 * control starts with it. Controls that must not appear are recognised by taking no room, and
 * refusals by their line in the log.
 */
#include "kwui/ImControl.h"
#include "ImWindowFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <string>
#include <vector>

namespace korvid::test {
namespace {

using gfx::shader::UiData;
using gfx::shader::UiWidget;
using ::testing::HasSubstr;

// The literals passed as bounds pick the variant's type: 0 makes an int bound and 0.0f a float
// one. The mismatch cases depend on that difference.
UiData uiData(UiWidget kind, UniformValue min, UniformValue max, float step = 0.0f) {
    UiData data;
    data.defaultValue = min;
    data.min = min;
    data.max = max;
    data.controlKind = kind;
    data.step = step;
    return data;
}

// One control built every frame, with its rectangle and whether it took any room.
class ImControlTest : public ImWindowTest {
protected:
    void show(const std::string& label, UniformValue& value, UiData& data, const char* help = nullptr) {
        // The function stays installed and runs again on later frames. It holds value and data by
        // reference, so they must outlive those frames; the label is copied because callers pass
        // temporaries, and of help only the pointer is copied, not the text.
        window->content = [&, label, help] {
            const float before = ImGui::GetCursorPosY();
            kwui::ImControl::buildUniformControl(label, value, data, help);
            // ImGui moves the cursor down after an item, so an unchanged position means that
            // nothing was submitted.
            drawn = ImGui::GetCursorPosY() != before;
            if (drawn) {
                // This is the rectangle of the last item only. With a help text that is the
                // marker, not the control, so the edge helpers below suit controls without help.
                min = ImGui::GetItemRectMin();
                max = ImGui::GetItemRectMax();
                frameRight = min.x + ImGui::CalcItemWidth();
            }
        };
        host().runFrame();
    }
    // Two pixels inside the frame, so that the press lands on the control and not on its border.
    std::array<int, 2> leftEdge() const { return boxelOf(ImVec2(min.x + 2, (min.y + max.y) / 2)); }
    // The item's rectangle takes in its label; the frame ends at the item width.
    std::array<int, 2> rightEdge() const { return boxelOf(ImVec2(frameRight - 2, (min.y + max.y) / 2)); }
    std::array<int, 2> centre() const { return centreOf(min, ImVec2(frameRight, max.y)); }
    // Lets a press no longer count as the second half of a double click, which makes a drag
    // control a text input.
    void waitOutDoubleClick() { host().runFrames(30); }

    bool drawn = false;
    ImVec2 min, max;
    float frameRight = 0;
};

struct DragCase {
    const char* name;
    UniformValue value;
    UiData data;
    // Compared for the sliders only; the drag kinds are checked against a range instead.
    UniformValue afterDragToTheRight;
};

TEST_F(ImControlTest, DraggingAScalarControlToTheRightWritesTheValue) {
    const DragCase cases[] = {
        {"slider float", 0.5f, uiData(UiWidget::sliderFloat, 0.0f, 1.0f), 1.0f},
        {"slider int", 5, uiData(UiWidget::sliderInt, 0, 10), 10},
        // The drag kinds move by their step per pixel, here from the middle to the right edge.
        {"drag int", 0, uiData(UiWidget::dragInt, -1000, 1000, 1.0f), 0},
        {"drag float", 0.0f, uiData(UiWidget::dragFloat, -1000.0f, 1000.0f, 1.0f), 0.0f},
    };
    for (const DragCase& c : cases) {
        UniformValue value = c.value;
        UiData data = c.data;
        show(c.name, value, data);
        ASSERT_TRUE(drawn) << c.name;
        if (data.controlKind == UiWidget::dragInt || data.controlKind == UiWidget::dragFloat) {
            // At a step of 1 per pixel, 100 pixels can add at most 100. The lower bound of 50
            // leaves room for movement used up before the drag takes hold.
            drag(centre(), {centre()[0] + 100, centre()[1]});
            auto moved = gfx::shader::numericAs<float>(value).value();
            EXPECT_GT(moved, 50.0f) << c.name;
            EXPECT_LE(moved, 100.0f) << c.name;
        } else {
            // Ending 40 pixels beyond the frame pins the slider to its maximum, which allows an
            // exact comparison.
            drag(centre(), {rightEdge()[0] + 40, rightEdge()[1]});
            EXPECT_EQ(value, c.afterDragToTheRight) << c.name;
        }
        // The edit must keep the variant's type: an int that came back as a float would no longer
        // fit its control kind.
        EXPECT_EQ(value.index(), c.value.index()) << c.name;
        waitOutDoubleClick();
    }
}

TEST_F(ImControlTest, AControlThatIsNotTouchedLeavesTheValueAsItIs) {
    // The value has more decimals than a control usually displays, so writing back a rounded one,
    // such as 0.123, would fail the comparison.
    UniformValue value = 0.123456f;
    UiData data = uiData(UiWidget::sliderFloat, 0.0f, 1.0f);
    show("still", value, data);
    host().runFrames(3);
    tap({300, 600}); // on the window, away from the control
    host().runFrames(2);
    EXPECT_EQ(value, UniformValue(0.123456f));
}

TEST_F(ImControlTest, VectorSlidersEditOnlyTheComponentDragged) {
    UniformValue vec2 = glm::vec2(0.5f, 0.25f);
    UiData data2 = uiData(UiWidget::sliderFloat2, 0.0f, 1.0f);
    show("vec2", vec2, data2);
    // The left edge belongs to the first component. Dragging beyond it gives x the minimum, 0,
    // while y has to keep its 0.25.
    drag(leftEdge(), {leftEdge()[0] - 40, leftEdge()[1]});
    EXPECT_EQ(vec2, UniformValue(glm::vec2(0.0f, 0.25f)));
    waitOutDoubleClick();

    UniformValue vec3 = glm::vec3(0.5f, 0.5f, 0.5f);
    UiData data3 = uiData(UiWidget::sliderFloat3, -1.0f, 1.0f);
    show("vec3", vec3, data3);
    // The right edge belongs to the last component, so only z reaches the maximum of 1.
    drag(rightEdge(), {rightEdge()[0] + 40, rightEdge()[1]});
    EXPECT_EQ(vec3, UniformValue(glm::vec3(0.5f, 0.5f, 1.0f)));
}

TEST_F(ImControlTest, ACheckboxTogglesAndAColourPickerPicks) {
    UniformValue ticked = false;
    UiData checkbox = uiData(UiWidget::checkbox, false, true);
    show("tick", ticked, checkbox);
    // Eight pixels in from the left hits the box itself, whatever the length of the label.
    tap(boxelOf(ImVec2(min.x + 8, (min.y + max.y) / 2)));
    host().runFrames(2);
    EXPECT_EQ(ticked, UniformValue(true));

    UniformValue colour = glm::vec3(1.0f, 0.0f, 0.0f);
    UiData picker = uiData(UiWidget::colorPicker3, 0.0f, 0.0f);
    show("colour", colour, picker);
    ASSERT_TRUE(drawn);
    // The picker's square starts at its top-left; its middle is a half-saturated, half-dark red.
    tap(boxelOf(ImVec2(min.x + 60, min.y + 60)));
    host().runFrames(2);
    const glm::vec3 picked = std::get<glm::vec3>(colour);
    // The colour starts as pure red (1, 0, 0), so less red and some green can only come from the
    // pick. The bounds are loose because the exact colour depends on the picker's layout.
    EXPECT_LT(picked.r, 0.9f);
    EXPECT_GT(picked.g, 0.0f);
    host().screenshot(logs / "picker.png");
}

TEST_F(ImControlTest, AComboIndexOutsideItsItemsIsClampedForDrawingButNotWrittenBack) {
    static const char* const kItems[] = {"Off", "Low", "High"};
    // With three items the valid indices are 0 to 2, so one index lies above the range and one
    // below. Both must survive the extra frames unchanged.
    for (int index : {7, -3}) {
        UniformValue value = index;
        UiData data = uiData(UiWidget::combo, 0, 0);
        data.comboItems.assign(std::begin(kItems), std::end(kItems));
        show("quality", value, data);
        host().runFrames(2);
        EXPECT_TRUE(drawn) << index;
        EXPECT_EQ(value, UniformValue(index));
    }
}

// The label does double duty: it names the control and is searched for in the log, so each case
// needs its own.
struct MismatchCase {
    const char* label;
    UniformValue value;
    UiData data;
};

TEST_F(ImControlTest, AValueOrBoundThatDoesNotFitItsKindDrawsNoControlAndIsLoggedOnce) {
    UiData emptyCombo = uiData(UiWidget::combo, 0, 0);
    UiData comboWithNull = uiData(UiWidget::combo, 0, 0);
    comboWithNull.comboItems = {"one", nullptr};
    // The cases go wrong in different places: the type of the value, the type of one or both
    // bounds, or the combo's items.
    const MismatchCase cases[] = {
        {"drag int on a float", 1.0f, uiData(UiWidget::dragInt, 0, 10, 1.0f)},
        {"drag int with float bounds", 1, uiData(UiWidget::dragInt, 0.0f, 10.0f, 1.0f)},
        {"drag float on a double", 1.0, uiData(UiWidget::dragFloat, 0.0f, 1.0f, 0.1f)},
        {"slider int with a float max", 1, uiData(UiWidget::sliderInt, 0, 10.0f)},
        {"slider float on an int", 1, uiData(UiWidget::sliderFloat, 0.0f, 1.0f)},
        {"slider float with int bounds", 0.5f, uiData(UiWidget::sliderFloat, 0, 1)},
        {"slider float2 on a vec3", glm::vec3(0.0f), uiData(UiWidget::sliderFloat2, 0.0f, 1.0f)},
        {"slider float3 on a vec2", glm::vec2(0.0f), uiData(UiWidget::sliderFloat3, 0.0f, 1.0f)},
        {"slider float3 with vector bounds", glm::vec3(0.0f),
         uiData(UiWidget::sliderFloat3, glm::vec3(0.0f), glm::vec3(1.0f))},
        {"colour picker on a vec4", glm::vec4(0.0f), uiData(UiWidget::colorPicker3, 0.0f, 1.0f)},
        {"checkbox on an int", 1, uiData(UiWidget::checkbox, false, true)},
        {"combo on a float", 1.0f, uiData(UiWidget::combo, 0, 0)},
        {"combo without items", 0, emptyCombo},
        {"combo with a null item", 0, comboWithNull},
    };
    for (const MismatchCase& c : cases) {
        UniformValue value = c.value;
        UiData data = c.data;
        show(c.label, value, data, "help");
        // With the frame in show() the control is built three times, so a message written on each
        // frame would appear more than once below.
        host().runFrames(2);
        // Help was passed too, so this also shows that no help marker is left standing without its
        // control.
        EXPECT_FALSE(drawn) << c.label;
        EXPECT_EQ(value, c.value) << c.label;
    }
    const std::string log = logText();
    for (const MismatchCase& c : cases) {
        const std::string line = std::string("ImControl: ") + c.label + " does not fit its control kind";
        const auto first = log.find(line);
        EXPECT_NE(first, std::string::npos) << c.label;
        // If the line is missing, first + 1 wraps round to 0 and this search finds nothing either,
        // so only the expectation above fails.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << c.label << " is logged more than once";
    }
}

TEST_F(ImControlTest, KindNoneAndUnknownKindsDrawNothingAndLogNothing) {
    // The cast allows kinds that have no name in the enum. Unlike a mismatch, these must stay
    // silent in the log.
    for (int kind : {0, 10, 255}) {
        UniformValue value = 1.0f;
        UiData data = uiData(static_cast<UiWidget>(kind), 0.0f, 1.0f);
        show("nothing " + std::to_string(kind), value, data, "help");
        EXPECT_FALSE(drawn) << kind;
    }
    EXPECT_THAT(logText(), ::testing::Not(HasSubstr("ImControl")));
}

TEST_F(ImControlTest, AHelpMarkerShowsItsTextWrappedAtThirtyFiveFontSizesWhenHovered) {
    // 80 words of 5 characters make 400, far more than one line holds, so the tooltip has to wrap.
    std::string help;
    for (int word = 0; word < 80; ++word) {
        help += "word ";
    }
    UniformValue value = 0.5f;
    UiData data = uiData(UiWidget::sliderFloat, 0.0f, 1.0f);
    show("with help", value, data, help.c_str());
    ASSERT_TRUE(drawn);
    const ImVec2 markerMin = min, markerMax = max; // the last item is the marker
    EXPECT_GT(markerMin.x, 300.0f);                // to the right of the slider, on its line
    EXPECT_LT(markerMin.y, 32.0f);
    float tooltipWidth = 0;
    // Replaces the function from show() with one that also measures the tooltip. Label and
    // arguments stay the same, so the marker remains where it was measured.
    window->content = [&] {
        kwui::ImControl::buildUniformControl("with help", value, data, help.c_str());
        // Tooltips have no public handle, so the window is looked up by ImGui's internal name.
        // ImGui keeps windows after they close, hence the test for Active.
        if (ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00"); tooltip && tooltip->Active) {
            tooltipWidth = tooltip->Size.x;
        }
    };
    const auto over = centreOf(markerMin, markerMax);
    // Reports the mouse position to the window without a click, as hovering alone must open the
    // tooltip.
    asPlugin([&] { window->getCursor(over[0], over[1]); });
    // More than one frame is needed: ImGui sizes a new tooltip from the contents of the frame
    // before.
    host().runFrames(4);
    host().screenshot(logs / "help.png");
    // 630 pixels of text and the tooltip's padding on both sides.
    EXPECT_GT(tooltipWidth, 560.0f);
    // 35 font sizes of 18 pixels are 630; with 8 pixels of padding on each side the limit is 646.
    EXPECT_LE(tooltipWidth, 630.0f + 2 * 8.0f);
}

} // namespace
} // namespace korvid::test
