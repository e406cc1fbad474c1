/*
 * Drives the overlay's bars with a simulated pointer and keys, and checks what they draw and which
 * callbacks they call. A fixture runs WidgetStage::SetUp, hooks the bar's callables to its own
 * vectors or counters and puts the bar on stage with show; a test then acts through pointer or
 * root and reads those vectors, the widgets' state or the draw commands in recorder. Wiring order
 * matters and differs: PresetBar picks up callables assigned after wireCallbacks, DoFBar does not,
 * so the DoFBar tests do the wiring themselves.
 */
#include "OverlayFixture.h"
#include "fixtures/Clipboard.h"
#include "kwui/TestTexture.h"
#include "plugin/Language.h"
#include "ui/DoFBar.h"
#include "ui/MainBar.h"
#include "ui/PresetBar.h"
#include "ui/Slider.h"
#include "ui/UpdateBar.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using korvid::test::centreOf;
using kwui::MouseBtnState;

// The static keeps one texture for the whole run: each call returns the same pointer, so the icons
// of a bar cannot be told apart by their texture.
std::shared_ptr<gfx::Texture> icon() {
    static auto texture = korvid::test::squareTexture(16);
    return texture;
}

// Keeps the order in which the texts were recorded. Tests compare the whole list, so an extra,
// missing or reordered text fails them.
std::vector<std::string> textsOf(const korvid::test::RecordingDrawApi& recorder) {
    std::vector<std::string> texts;
    for (const auto& command : recorder.ofKind(gfx::api::Type::text)) {
        texts.push_back(command.text);
    }
    return texts;
}

// The parameter tells whether depth of field is supported. Without it the bar gets a null second
// icon and must leave depthOfFieldButton null, and the other toggles have to work the same in both
// cases.
class MainBarTest : public korvid::test::WidgetStage, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        bar = std::make_unique<korvid::ui::MainBar>(GetParam(), icon(), GetParam() ? icon() : nullptr, icon(), icon(),
                                                    icon());
        bar->onPresetsClick = [this] { events.push_back("presets"); };
        bar->onDepthOfFieldClick = [this] { events.push_back("depth of field"); };
        bar->onFieldOfViewClick = [this] { events.push_back("field of view"); };
        // Reads active while the callback runs, so the recorded word shows whether the toggle had
        // flipped before the call or not.
        bar->onColorsClick = [this] { events.push_back(bar->colorsButton->active ? "colors on" : "colors off"); };
        bar->onEffectsClick = [this] { events.push_back("effects"); };
        bar->onCloseClick = [this] { events.push_back("close"); };
        // Both drag callbacks drop the first two arguments and keep the last two, the step since
        // the previous pointer position.
        bar->onLeftDrag = [this](float, float, float dx, float dy) { leftDrags.emplace_back(dx, dy); };
        bar->onRightDrag = [this](float, float, float dx, float dy) { rightDrags.emplace_back(dx, dy); };
        show(bar->bar);
    }
    // Lists the toggles from left to right, which the position check relies on. The depth of field
    // button is left out when null, because the callers dereference each entry.
    std::vector<std::shared_ptr<kwui::Button>> buttons() const {
        std::vector<std::shared_ptr<kwui::Button>> all{bar->presetsButton};
        if (bar->depthOfFieldButton) {
            all.push_back(bar->depthOfFieldButton);
        }
        all.insert(all.end(), {bar->fieldOfViewButton, bar->colorsButton, bar->effectsButton});
        return all;
    }

    std::unique_ptr<korvid::ui::MainBar> bar;
    std::vector<std::string> events;
    std::vector<glm::vec2> leftDrags;
    std::vector<glm::vec2> rightDrags;
};

TEST_P(MainBarTest, RowOfTogglesFromX150WithTheTitleAndCloseCircle) {
    const auto row = buttons();
    ASSERT_EQ(row.size(), GetParam() ? 5u : 4u);
    EXPECT_EQ(bar->depthOfFieldButton != nullptr, GetParam());
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Toggles are 26 wide with a gap of 12, hence the step of 38: five of them start at 150,
        // 188, 226, 264 and 302. The index counts existing toggles, so without depth of field the
        // others close up and leave no hole.
        EXPECT_EQ(row[i]->drawRect, glm::vec4(150 + 38 * i, 8, 26, 26)) << "button " << i;
    }
    EXPECT_EQ(textsOf(recorder), std::vector<std::string>{"Korvid"});
    const auto circles = recorder.ofKind(gfx::api::Type::circle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].center, glm::vec2(586, 28));
    EXPECT_EQ(circles[0].color, glm::vec4(1.0f, 0.376f, 0.349f, 1));
}

// The second click proves that it is a real toggle: the state goes on and off again, and each
// callback sees the new state, not the old one.
TEST_P(MainBarTest, EachClickFlipsTheToggleBeforeItsCallback) {
    pointer.click(*bar->colorsButton);
    EXPECT_TRUE(bar->colorsButton->active);
    pointer.click(*bar->colorsButton);
    EXPECT_FALSE(bar->colorsButton->active);
    EXPECT_EQ(events, (std::vector<std::string>{"colors on", "colors off"}));
}

TEST_P(MainBarTest, EveryToggleCallsItsOwnCallback) {
    for (const auto& button : buttons()) {
        pointer.click(*button);
    }
    std::vector<std::string> expected{"presets", "field of view", "colors on", "effects"};
    if (GetParam()) {
        // The place after "presets" matches the order of buttons(), in which the toggles are
        // clicked.
        expected.insert(expected.begin() + 1, "depth of field");
    }
    EXPECT_EQ(events, expected);
}

// The toggle acts on the release, and that must happen over it: a press alone changes neither its
// state nor the event list.
TEST_P(MainBarTest, APressReleasedOutsideAToggleFlipsNothing) {
    pointer.press(centreOf(*bar->presetsButton));
    pointer.release({700, 300});
    EXPECT_FALSE(bar->presetsButton->active);
    EXPECT_TRUE(events.empty());
}

TEST_P(MainBarTest, TheCloseCircleCallsOnlyItsCallback) {
    pointer.click({586, 28});
    EXPECT_EQ(events, std::vector<std::string>{"close"});
    for (const auto& button : buttons()) {
        EXPECT_FALSE(button->active);
    }
}

// The title and the room around the toggles are the bar's own, as its free part; a toggle is not.
TEST_P(MainBarTest, DragsFromEverywhereButItsControls) {
    // The two steps are followed by a zero step, which the release adds to a left drag. A right
    // drag gets no such entry, as the check further down with a single {3, 4} shows.
    pointer.leftDrag({450, 20}, {{5, -3}, {2, 1}});
    EXPECT_EQ(leftDrags, (std::vector<glm::vec2>{{5, -3}, {2, 1}, {0, 0}}));
    // Both starts lie left of the first toggle, at the toggles' middle height (8 + 26 / 2 = 21);
    // the second is just 10 pixels short of it.
    for (const glm::vec2 start : {glm::vec2(40, 21), glm::vec2(140, 21)}) {
        leftDrags.clear();
        pointer.leftDrag(start, {{5, 0}});
        EXPECT_EQ(leftDrags, (std::vector<glm::vec2>{{5, 0}, {0, 0}}));
    }
    leftDrags.clear();
    pointer.leftDrag(centreOf(*bar->presetsButton), {{5, 0}});
    EXPECT_TRUE(leftDrags.empty());
    pointer.rightDrag({450, 20}, {{3, 4}});
    EXPECT_EQ(rightDrags, (std::vector<glm::vec2>{{3, 4}}));
    EXPECT_TRUE(leftDrags.empty());
}

// Bool() yields false and true, so each MainBarTest runs twice, and the lambda gives the two runs
// readable names.
INSTANTIATE_TEST_SUITE_P(DepthOfField, MainBarTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Supported" : "Unsupported"; });

// The bar is a member, and its callback counts the clicks, so a test can tell a single call from a
// repeated one.
class UpdateBarTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        bar.onUpdateClick = [this] { ++clicks; };
        show(bar.container);
    }

    korvid::ui::UpdateBar bar;
    int clicks = 0;
};

TEST_F(UpdateBarTest, ShowsTheNoticeAndTheActionOnAmber) {
    EXPECT_EQ(textsOf(recorder), (std::vector<std::string>{"Update Available", "Exit & Update"}));
    const auto panels = recorder.ofKind(gfx::api::Type::coloredTris);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].color, glm::vec4(1.0f, 0.706f, 0.0f, 1));
    EXPECT_EQ(panels[1].vertices[0], glm::vec2(216, 0));
}

// The action is the last text drawn, so back() finds it. Under the pointer its font must change to
// hoverFont while its colour stays black. The frame() after the move is needed because the hover
// look shows in newly recorded commands.
TEST_F(UpdateBarTest, ClickInsideStartsTheUpdateOnceAndHoverStaysBlack) {
    pointer.move(centreOf(*bar.updateLabel).x, centreOf(*bar.updateLabel).y);
    frame();
    const auto texts = recorder.ofKind(gfx::api::Type::text);
    EXPECT_EQ(texts.back().color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(texts.back().font, bar.updateLabel->hoverFont);

    pointer.click(*bar.updateLabel);
    // A second press, this time released far outside, must not count, so the total stays at one.
    pointer.press(centreOf(*bar.updateLabel));
    pointer.release({900, 500});
    EXPECT_EQ(clicks, 1);
}

// Records the bar's callbacks in one shared list, so that tests check their order across different
// controls as well as their number. No presets are handed to the bar, which leaves it with its two
// placeholder options.
class PresetBarTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        // Returning true accepts the offered option, so the selector never has to pass one over in
        // these tests.
        bar.onPresetSelect = [this](std::uint64_t index) {
            events.push_back("select " + std::to_string(index));
            return true;
        };
        bar.onSaveStart = [this] { events.push_back("save start"); };
        bar.onEffectsOff = [this] { events.push_back("effects off"); };
        bar.onEffectsOn = [this] { events.push_back("effects on"); };
        bar.onPresetSave = [this](const std::string& name) { events.push_back("save " + name); };
        bar.wireCallbacks();
        show(bar.container);
    }
    // Draws after the click, since a click can swap the visible bars and the next step needs the
    // new layout and recording.
    void clickAndDraw(const kwui::Widget& widget) {
        pointer.click(widget);
        frame();
    }
    // Sends each character as a key code with the down flag alone; no key release follows.
    void type(const std::string& keys) {
        for (char key : keys) {
            root->keyboardEvent(key, xplm_DownFlag);
        }
    }
    // The order is needed: the name field is hidden until Save is clicked, and it is clicked
    // before typing so that it has the focus.
    void enterName(const std::string& name) {
        clickAndDraw(*bar.saveLabel);
        clickAndDraw(*bar.nameInput->textField);
        type(name);
        frame();
    }
    // The bar has two states, and this and showsNameEntry demand opposite values for the same five
    // flags. A switch that forgets one of the flags satisfies neither.
    bool showsSelector() const {
        return bar.saveBar->isVisible() && bar.presetSelector->bar->isVisible() && !bar.confirmBar->isVisible() &&
               !bar.nameInput->bar->isVisible() && !bar.saveMode;
    }
    bool showsNameEntry() const {
        return !bar.saveBar->isVisible() && !bar.presetSelector->bar->isVisible() && bar.confirmBar->isVisible() &&
               bar.nameInput->bar->isVisible() && bar.saveMode;
    }

    korvid::ui::PresetBar bar{icon(), icon(), icon()};
    std::vector<std::string> events;
};

TEST_F(PresetBarTest, StartsWithTitleSaveAndThePlaceholderOptions) {
    EXPECT_TRUE(showsSelector());
    EXPECT_EQ(textsOf(recorder), (std::vector<std::string>{"Presets", "Save", "<<", "Option 1", ">>"}));
}

TEST_F(PresetBarTest, TheTitleFollowsTheLanguageOfConstruction) {
    // The language is read while the bar is constructed. Setting it back to 0 before anything is
    // drawn proves that the texts were fixed by then, and keeps the German setting from reaching
    // later tests.
    korvid::currentLanguage = 2;
    korvid::ui::PresetBar german(icon(), icon(), icon());
    korvid::currentLanguage = 0;
    // Takes the fixture's own bar off the stage; otherwise its texts would be recorded too and
    // at(0) could be its title.
    root->children.clear();
    show(german.container);
    const auto texts = textsOf(recorder);
    EXPECT_EQ(texts.at(0), "Preset");
    EXPECT_EQ(texts.at(1), "Speichern");
}

// Cancel has to come between the two clicks because Save is hidden during name entry. Cancelling
// reports nothing, so the list holds the two starts alone.
TEST_F(PresetBarTest, SaveEntersTheNameEntryEveryTime) {
    clickAndDraw(*bar.saveLabel);
    EXPECT_TRUE(showsNameEntry());
    clickAndDraw(*bar.cancelButton);
    clickAndDraw(*bar.saveLabel);
    EXPECT_EQ(events, (std::vector<std::string>{"save start", "save start"}));
}

// OK with an empty field is ignored: the entry stays open and no "save" event appears.
TEST_F(PresetBarTest, AnEmptyNameStaysInTheEntry) {
    clickAndDraw(*bar.saveLabel);
    clickAndDraw(*bar.okButton);
    EXPECT_TRUE(showsNameEntry());
    EXPECT_EQ(events, std::vector<std::string>{"save start"});
}

// After a successful save the next entry starts afresh: the text is empty, so the placeholder is
// drawn again, as the last text of the frame. Cancelling, in contrast, keeps the text.
TEST_F(PresetBarTest, ConfirmingSavesTheNameAndEmptiesTheField) {
    enterName("Dusk");
    clickAndDraw(*bar.okButton);
    EXPECT_TRUE(showsSelector());
    EXPECT_EQ(events, (std::vector<std::string>{"save start", "save Dusk"}));
    clickAndDraw(*bar.saveLabel);
    EXPECT_EQ(bar.nameInput->textField->text, "");
    EXPECT_EQ(textsOf(recorder).back(), "ENTER NAME");
}

TEST_F(PresetBarTest, CancelKeepsTheTypedNameForTheNextSave) {
    enterName("Dusk");
    clickAndDraw(*bar.cancelButton);
    EXPECT_TRUE(showsSelector());
    EXPECT_EQ(events, std::vector<std::string>{"save start"});
    clickAndDraw(*bar.saveLabel);
    EXPECT_EQ(bar.nameInput->textField->text, "Dusk");
}

TEST_F(PresetBarTest, AcceptsAnyTextButStopsAtAZeroByte) {
    clickAndDraw(*bar.saveLabel);
    // The explicit length of 9 is needed, as a plain literal would already end at the zero byte.
    // The seven characters before it are what gets saved; the "x" behind it is dropped. Assigning
    // the text directly goes round key entry.
    bar.nameInput->textField->text = std::string("My look\0x", 9);
    clickAndDraw(*bar.okButton);
    EXPECT_EQ(events.back(), "save My look");
}

// The press reports "effects off" at once and the release over the name reports "effects on". In
// the second half the release falls outside, and no "effects on" follows.
TEST_F(PresetBarTest, HoldingThePresetNameTurnsTheEffectsOffUntilTheReleaseInside) {
    const glm::vec2 name = centreOf(*bar.presetSelector->optionLabel);
    pointer.press(name);
    EXPECT_EQ(events, std::vector<std::string>{"effects off"});
    pointer.release(name);
    EXPECT_EQ(events, (std::vector<std::string>{"effects off", "effects on"}));

    events.clear();
    pointer.press(name);
    pointer.release({1000, 500});
    EXPECT_EQ(events, std::vector<std::string>{"effects off"});
}

// With two options, indexes 0 and 1, right goes from 0 to 1, right again wraps to 0, and left
// wraps back to 1.
TEST_F(PresetBarTest, ArrowsSelectWithWrapAround) {
    clickAndDraw(*bar.presetSelector->rightArrow);
    clickAndDraw(*bar.presetSelector->rightArrow);
    clickAndDraw(*bar.presetSelector->leftArrow);
    EXPECT_EQ(events, (std::vector<std::string>{"select 1", "select 0", "select 1"}));
}

// The wired handlers look up the bar's callables when the click comes, not when they are wired.
// DoFBar behaves the other way, as its own test below pins down.
TEST_F(PresetBarTest, CallablesFilledAfterWiringTakeEffect) {
    korvid::ui::PresetBar late(icon(), icon(), icon());
    late.wireCallbacks();
    root->children.clear();
    show(late.container);
    int starts = 0;
    late.onSaveStart = [&] { ++starts; };
    clickAndDraw(*late.saveLabel);
    EXPECT_EQ(starts, 1);
}

// Pastes through the display's one clipboard.
TEST_F(PresetBarTest, APastedNameKeepsItsUtf8) {
    const std::string cafe = "Caf\xC3\xA9";
    // Stops here if the clipboard could not be set, since the later checks would then compare
    // against some other text.
    ASSERT_TRUE(korvid::test::setClipboardAndWait(cafe));
    clickAndDraw(*bar.saveLabel);
    clickAndDraw(*bar.nameInput->textField);
    // Ctrl+V arrives as the ASCII control character 22 (V is 86, and 86 - 64 = 22) together with
    // the control flag.
    root->keyboardEvent(22, xplm_DownFlag | xplm_ControlFlag);
    frame();
    clickAndDraw(*bar.okButton);
    EXPECT_EQ(events.back(), "save " + cafe);
}

// Has no SetUp of its own: callbacks must be assigned before wireCallbacks, so each test assigns
// what it needs and then calls wireAndShow.
class DoFBarTest : public korvid::test::WidgetStage {
protected:
    void wireAndShow() {
        bar.wireCallbacks();
        show(bar.container);
    }

    korvid::ui::DoFBar bar{icon(), icon()};
    std::vector<int> modes;
    int picks = 0;
};

// Auto focus is mode 0 and manual focus mode 1. Right gives 1, right wraps to 0 and left wraps to
// 1, each reported once.
TEST_F(DoFBarTest, ArrowsSwitchBetweenAutoAndManualFocus) {
    bar.onFocusModeChange = [this](korvid::ui::DoFBar::FocusMode mode) { modes.push_back(static_cast<int>(mode)); };
    wireAndShow();
    EXPECT_EQ(bar.focusModeSelector->optionLabel->text, "Auto Focus");
    pointer.click(*bar.focusModeSelector->rightArrow);
    EXPECT_EQ(bar.focusModeSelector->optionLabel->text, "Manual Focus");
    pointer.click(*bar.focusModeSelector->rightArrow);
    pointer.click(*bar.focusModeSelector->leftArrow);
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1}));
}

TEST_F(DoFBarTest, TheTargetButtonPicksOnAReleaseInsideOnly) {
    bar.onFocusPointPick = [this] { ++picks; };
    wireAndShow();
    EXPECT_EQ(bar.focusPointButton->drawRect, glm::vec4(482 + 43, 5, 32, 32));
    pointer.click(*bar.focusPointButton);
    pointer.press(centreOf(*bar.focusPointButton));
    pointer.release({900, 500});
    EXPECT_EQ(picks, 1);
}

// Pins the order callers must keep: wireCallbacks takes the callables as they are at that moment,
// and here they are still empty. The clicks then pass without a call.
TEST_F(DoFBarTest, CallbacksAssignedAfterWiringAreNeverCalled) {
    wireAndShow();
    bar.onFocusModeChange = [this](korvid::ui::DoFBar::FocusMode mode) { modes.push_back(static_cast<int>(mode)); };
    bar.onFocusPointPick = [this] { ++picks; };
    pointer.click(*bar.focusModeSelector->rightArrow);
    pointer.click(*bar.focusPointButton);
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(picks, 0);
}

// Covers the slider row whose name acts as a switch between the default value and the user's
// value.
class LabelledSliderTest : public korvid::test::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        row.onValueChanged = [this](float v) { reported.push_back(v); };
        row.onReset = [this] { ++resets; };
        // Setting the value reports it, so the list is emptied afterwards and tests begin with no
        // reports.
        row.slider->setValue(1.0f);
        reported.clear();
        show(row.bar);
        // The name is the row's second child. The cast gives null if that child is of another
        // type, and clickName would then dereference null, so a change in the order of children
        // has to be followed here.
        name = std::dynamic_pointer_cast<kwui::MouseResponsiveLabel>(row.bar->children.at(1));
    }
    // Presses on the track where the value v lies, at scale 1.
    void dragTo(float v) {
        auto& slider = *row.slider;
        // Inverts the slider's mapping from position to value: the knob's centre travels from half
        // a knob past the left stopper over the range length. For 1.4 in 0 to 2 the share is 0.7,
        // so x = 200 + 16 + 12.2 + 143.6 * 0.7 = 328.72.
        const float x = slider.drawRect.x + slider.stopperWidth + slider.getActualIndicatorWidth() / 2 +
                        slider.getSliderRangeLength() * (v - slider.minValue) / (slider.maxValue - slider.minValue);
        pointer.press({x, 21});
        pointer.release({x, 21});
    }
    void clickName() { pointer.click(*name); }

    korvid::ui::Slider row{"Contrast", icon(), 0.0f, 2.0f, 1.0f};
    std::shared_ptr<kwui::MouseResponsiveLabel> name;
    std::vector<float> reported;
    int resets = 0;
};

TEST_F(LabelledSliderTest, RowOfIconNameAndSliderOverTheRightHalf) {
    EXPECT_FLOAT_EQ(row.slider->normalizedValue, 0.5f);
    EXPECT_EQ(row.slider->drawRect, glm::vec4(200, 0, 200, 42));
    EXPECT_EQ(glm::vec2(name->drawRect), glm::vec2(56, 13));
    EXPECT_EQ(textsOf(recorder), std::vector<std::string>{"Contrast"});
    korvid::ui::Slider fieldOfView("Field of View", icon(), 160.0f, 10.0f, 60.0f);
    // The range runs backwards, from 160 down to 10: (60 - 160) / (10 - 160) = 2/3.
    EXPECT_FLOAT_EQ(fieldOfView.slider->normalizedValue, 2.0f / 3.0f);
}

// The first click shows the default 1.0, reports it once and calls onReset; the second restores
// 1.4 and reports that without another reset. lastUserValue must survive the first click, or there
// would be nothing to return to.
TEST_F(LabelledSliderTest, TheNameTogglesBetweenTheDefaultAndTheValueSetLast) {
    dragTo(1.4f);
    EXPECT_NEAR(reported.back(), 1.4f, 1e-4);
    EXPECT_NEAR(row.lastUserValue, 1.4f, 1e-4);
    EXPECT_FALSE(row.showingDefault);

    reported.clear();
    clickName();
    EXPECT_FLOAT_EQ(row.slider->value, 1.0f);
    EXPECT_EQ(reported, std::vector<float>{1.0f});
    EXPECT_EQ(resets, 1);
    EXPECT_NEAR(row.lastUserValue, 1.4f, 1e-4);

    clickName();
    EXPECT_NEAR(row.slider->value, 1.4f, 1e-4);
    EXPECT_NEAR(reported.back(), 1.4f, 1e-4);
    EXPECT_EQ(resets, 1);
}

// The drag to 0.3 replaces the remembered 1.4 and ends the default view. The next click therefore
// goes to the default again, and the one after it returns to 0.3.
TEST_F(LabelledSliderTest, ADragWhileShowingTheDefaultEndsTheDefaultView) {
    dragTo(1.4f);
    clickName();
    dragTo(0.3f);
    clickName();
    EXPECT_FLOAT_EQ(row.slider->value, 1.0f);
    clickName();
    EXPECT_NEAR(row.slider->value, 0.3f, 1e-4);
}

// setValue must clear showingDefault. If the flag stayed set, the next click would restore the
// user's value instead of showing the default 1.0.
TEST_F(LabelledSliderTest, SettingFromOutsideEndsTheDefaultView) {
    clickName();
    EXPECT_TRUE(row.showingDefault);
    row.slider->setValue(1.7f);
    EXPECT_FALSE(row.showingDefault);
    clickName();
    EXPECT_FLOAT_EQ(row.slider->value, 1.0f);
}

TEST_F(LabelledSliderTest, APressOnTheNameReleasedOutsideChangesNothing) {
    dragTo(1.4f);
    reported.clear();
    pointer.press(centreOf(*name));
    pointer.release({900, 500});
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(row.showingDefault);
}

} // namespace
