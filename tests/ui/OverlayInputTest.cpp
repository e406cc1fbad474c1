// How the overlay answers the pointer and the keyboard, on a live controller inside the stand-in
// simulator, with every event sent through its window routing as the simulator sends it: clicks
// on each kind of control, both buttons at once on the main bar, hiding during name entry, which
// presses the overlay consumes, and the sliders following the values they edit.
#include "LiveControllerFixture.h"
#include "OverlayLayout.h"
#include "gfx/fx/Effect.h"
#include "gfx/fx/GlobalUniform.h"
#include "kwui/Circle.h"
#include "ui/Slider.h"
#include "ui/UI.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvid::test {
namespace {

using nlohmann::json;
using Button = simhost::Host::MouseButton;

constexpr OverlayLayout kLayout;
// Outside every bar: the simulator's.
constexpr Pixel kEmptySpace{900, 300};

class OverlayInput : public LiveControllerTest {
protected:
    static void SetUpTestSuite() { startLiveHost("ui-overlay-input"); }

    void SetUp() override {
        LiveControllerTest::SetUp();
        host().runFrames(2);
        ui = controller->getUI();
        asPlugin([&] { controller->setXpUiOverlayActive(true); });
        host().runFrame();
    }

    // Each button event comes after a move to its place, and a frame follows each release, as the
    // simulator draws between a user's actions.
    void press(Pixel at, Button button = Button::left) {
        host().moveMouse(at.x, at.y);
        host().button(button, xplm_MouseDown, at.x, at.y);
    }
    void drag(Pixel to, Button button = Button::left) {
        host().moveMouse(to.x, to.y);
        host().button(button, xplm_MouseDrag, to.x, to.y);
    }
    void release(Pixel at, Button button = Button::left) {
        host().moveMouse(at.x, at.y);
        host().button(button, xplm_MouseUp, at.x, at.y);
        host().runFrame();
    }
    void click(Pixel at) {
        press(at);
        release(at);
    }
    void type(const std::string& keys) {
        for (const char key : keys) {
            host().key(key, xplm_DownFlag, key);
            host().key(key, xplm_UpFlag, key);
        }
    }

    // Who took the last button event: "window" (the overlay) or "simulator".
    static std::string lastTaker() { return host().report()["mouseEvents"].back()["takenBy"].get<std::string>(); }

    bool overlayHoldsKeyboard() const {
        const json report = host().report();
        for (const auto& window : report["windows"]) {
            if (window["owner"] == pluginId && window["layer"] == xplm_WindowLayerFlightOverlay) {
                return window["keyboardFocus"].get<bool>();
            }
        }
        ADD_FAILURE() << "no overlay window";
        return false;
    }

    std::shared_ptr<UI> ui;
};

// ---------------------------------------------------------------------------------------------
// A click is a press and a release both on the control

kwui::IClickable* closeCircle(UI& ui) {
    for (const auto& child : ui.mainBar->bar->children) {
        if (auto* circle = dynamic_cast<kwui::Circle*>(child.get())) {
            return circle;
        }
    }
    return nullptr;
}

struct ControlCase {
    const char* name;
    // Clicks that bring the control into view.
    std::vector<Pixel> opening;
    bool updateBar;
    kwui::IClickable* (*control)(UI&);
    Pixel at;
};
void PrintTo(const ControlCase& control, std::ostream* out) {
    *out << control.name;
}

// The preset bar's cross, 16 pixels wide, 28 left of the tick, the pair centred in its bar.
constexpr Pixel kCancelSave = kLayout.panelRow(0).at(216 + (118 - 16 - 28 - 16) / 2 + 16 / 2);
// "Exit & Update" starts 16 pixels into the update bar's action, the second bar of its row.
constexpr Pixel kExitAndUpdate = kLayout.panelRow(0).at(216 + 16 + 30);

class ControlClick : public OverlayInput, public testing::WithParamInterface<ControlCase> {};

// The control's click only counts, so the state, and with it the control's place, stays.
TEST_P(ControlClick, FiresOnlyForAPressAndAReleaseBothOnIt) {
    const ControlCase& control = GetParam();
    for (const Pixel at : control.opening) {
        click(at);
    }
    if (control.updateBar) {
        ui->setUpdateBarVisibility(true);
        host().runFrame();
    }
    kwui::IClickable* clickable = control.control(*ui);
    ASSERT_NE(clickable, nullptr);
    int clicks = 0;
    clickable->onClick = [&] { ++clicks; };
    // The main bar, pressed on below, would otherwise move the overlay from under the pointer.
    ui->mainBar->onLeftDrag = nullptr;

    // Pressed on empty space, which the simulator takes, and released on the control.
    press(kEmptySpace);
    EXPECT_EQ(lastTaker(), "simulator");
    release(control.at);
    // Pressed on a bar's free part, and released on the control.
    press(kLayout.mainBarFreeArea());
    release(control.at);
    // Pressed on the control, and released elsewhere.
    press(control.at);
    EXPECT_EQ(lastTaker(), "window");
    release(kEmptySpace);
    EXPECT_EQ(clicks, 0);

    press(control.at);
    release(control.at);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(overlayHoldsKeyboard());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlClick,
    testing::Values(ControlCase{"PanelToggle",
                                {},
                                false,
                                [](UI& ui) -> kwui::IClickable* { return ui.mainBar->colorsButton.get(); },
                                kLayout.toggle(OverlayLayout::colors)},
                    ControlCase{"CloseCircle", {}, false, closeCircle, kLayout.closeCircle()},
                    ControlCase{
                        "PresetArrow",
                        {kLayout.toggle(OverlayLayout::presets)},
                        false,
                        [](UI& ui) -> kwui::IClickable* { return ui.presetBar->presetSelector->rightArrow.get(); },
                        kLayout.nextPreset()},
                    ControlCase{"Save",
                                {kLayout.toggle(OverlayLayout::presets)},
                                false,
                                [](UI& ui) -> kwui::IClickable* { return ui.presetBar->saveLabel.get(); },
                                kLayout.save()},
                    ControlCase{"CancelButton",
                                {kLayout.toggle(OverlayLayout::presets), kLayout.save()},
                                false,
                                [](UI& ui) -> kwui::IClickable* { return ui.presetBar->cancelButton.get(); },
                                kCancelSave},
                    ControlCase{"ExitAndUpdate",
                                {},
                                true,
                                [](UI& ui) -> kwui::IClickable* { return ui.updateBar->updateLabel.get(); },
                                kExitAndUpdate},
                    ControlCase{"FocusTarget",
                                {kLayout.toggle(OverlayLayout::depthOfField)},
                                false,
                                [](UI& ui) -> kwui::IClickable* { return ui.dofBar->focusPointButton.get(); },
                                kLayout.focusTarget()}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Both buttons on the main bar

struct ChordCase {
    const char* name;
    Button first;
    bool firstReleasedFirst;
};
void PrintTo(const ChordCase& chord, std::ostream* out) {
    *out << chord.name;
}

class MainBarChord : public OverlayInput, public testing::WithParamInterface<ChordCase> {};

// The first button's gesture goes on through the second button's press; once both are up,
// nothing follows the pointer and the keyboard is the simulator's.
TEST_P(MainBarChord, TheSecondButtonIsIgnoredAndNothingFollowsThePointerAfterBothReleases) {
    const ChordCase& chord = GetParam();
    const Button second = chord.first == Button::left ? Button::right : Button::left;
    const Pixel start = kLayout.mainBarFreeArea();
    const auto state = [&] { return std::vector<float>{ui->position.x, ui->position.y, ui->scale}; };
    const std::vector<float> before = state();

    press(start, chord.first);
    drag({start.x + 20, start.y}, chord.first);
    const std::vector<float> afterFirstDrag = state();
    EXPECT_NE(afterFirstDrag, before);
    press({start.x + 20, start.y}, second);
    drag({start.x + 40, start.y}, chord.first);
    EXPECT_NE(state(), afterFirstDrag);
    EXPECT_FALSE(overlayHoldsKeyboard());
    const Pixel end{start.x + 40, start.y};
    if (chord.firstReleasedFirst) {
        release(end, chord.first);
        release(end, second);
    } else {
        release(end, second);
        release(end, chord.first);
    }
    const std::vector<float> released = state();

    host().moveMouse(start.x + 200, start.y - 100);
    host().runFrame();
    host().moveMouse(start.x - 100, start.y + 50);
    host().runFrame();
    EXPECT_EQ(state(), released);
    EXPECT_FALSE(overlayHoldsKeyboard());
}

INSTANTIATE_TEST_SUITE_P(Orders, MainBarChord,
                         testing::Values(ChordCase{"MoveLeftUpFirst", Button::left, true},
                                         ChordCase{"MoveRightUpFirst", Button::left, false},
                                         ChordCase{"ScaleRightUpFirst", Button::right, true},
                                         ChordCase{"ScaleLeftUpFirst", Button::right, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Hiding during name entry

TEST_F(OverlayInput, HidingEndsTheNameEntryAndShownAgainTypedKeysReachTheSimulator) {
    click(kLayout.toggle(OverlayLayout::presets));
    click(kLayout.save());
    click(kLayout.nameField());
    type("ab");
    ASSERT_TRUE(overlayHoldsKeyboard());
    const auto& field = *ui->presetBar->nameInput->textField;
    ASSERT_EQ(field.text, "ab");

    ASSERT_TRUE(host().runCommand("Korvid/overlay"));
    host().runFrame();
    ASSERT_TRUE(host().runCommand("Korvid/overlay"));
    host().runFrame();
    EXPECT_FALSE(ui->presetBar->saveMode);
    EXPECT_FALSE(field.focused);
    EXPECT_FALSE(overlayHoldsKeyboard());
    const std::size_t unclaimedBefore = host().report()["unclaimedKeys"].size();
    type("q");
    const json unclaimed = host().report()["unclaimedKeys"];
    ASSERT_EQ(unclaimed.size(), unclaimedBefore + 2);
    EXPECT_EQ(unclaimed.back()["key"], 'q');

    // As the cross leaves it: "Save" shows the text kept, unfocused, and a click into it types on.
    click(kLayout.save());
    EXPECT_EQ(field.text, "ab");
    EXPECT_FALSE(field.focused);
    click(kLayout.nameField());
    EXPECT_TRUE(overlayHoldsKeyboard());
    type("c");
    EXPECT_EQ(field.text, "abc");
}

// ---------------------------------------------------------------------------------------------
// Which presses are the overlay's

struct PressPoint {
    const char* name;
    Pixel at;
    bool consumed;
};
void PrintTo(const PressPoint& point, std::ostream* out) {
    *out << point.name;
}

class PressPoints : public OverlayInput, public testing::WithParamInterface<PressPoint> {};

// The preset panel open: its row lies under the main bar.
TEST_P(PressPoints, EveryPressOnABarIsConsumedAndNoneBesideIt) {
    click(kLayout.toggle(OverlayLayout::presets));
    const PressPoint& point = GetParam();
    const std::string expected = point.consumed ? "window" : "simulator";
    for (const Button button : {Button::left, Button::right}) {
        press(point.at, button);
        EXPECT_EQ(lastTaker(), expected) << (button == Button::left ? "left" : "right");
        release(point.at, button);
    }
    EXPECT_FALSE(overlayHoldsKeyboard());
}

const PixelRect kPresetRow = kLayout.panelRow(0);

INSTANTIATE_TEST_SUITE_P(
    Places, PressPoints,
    testing::Values(PressPoint{"MainBarTitle", kLayout.mainBar().at(50), true},
                    PressPoint{"GapBetweenToggles", kLayout.mainBar().at(150 + 26 + 6), true},
                    PressPoint{"MainBarFreePart", kLayout.mainBarFreeArea(), true},
                    PressPoint{"PanelIcon", kPresetRow.at(16 + 13), true},
                    PressPoint{"PanelTitle", kPresetRow.at(70), true},
                    PressPoint{"TitleBarFreePart", kPresetRow.at(180), true},
                    PressPoint{"SelectorBesideTheName", kPresetRow.at(342 + 60), true},
                    PressPoint{"LeftOfTheMainBar", {OverlayLayout::kLeft - 4, kLayout.mainBar().y + 21}, false},
                    PressPoint{"BetweenTheMainBarAndThePanel", {300, kLayout.mainBar().y - 4}, false},
                    PressPoint{"BetweenTwoBarsOfTheRow", kPresetRow.at(212), false},
                    PressPoint{"EmptySpace", kEmptySpace, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sliders follow their values

gfx::fx::GlobalUniform& globalUniform(Korvid& controller, const std::string& effectName, const std::string& name) {
    for (const auto& effect : controller.getAvailableEffects()) {
        if (effect->getName() == effectName) {
            return effect->getGlobalUniforms().at(name);
        }
    }
    throw std::runtime_error("no effect " + effectName);
}

gfx::fx::GlobalUniform& saturation(Korvid& controller) {
    return globalUniform(controller, "Saturation", "uAdjustment");
}

// A preset may hold values past a slider's ends: the knob stays in its track, the value as it is.
TEST_F(OverlayInput, AValueOutOfRangeKeepsItsKnobInTheTrackAndIsAppliedAsItIs) {
    click(kLayout.toggle(OverlayLayout::colors));
    gfx::fx::GlobalUniform& contrast = globalUniform(*controller, "Contrast [Curves]", "uContrast");
    const struct {
        const char* label;
        gfx::fx::GlobalUniform& value;
        float outside;
    } cases[] = {{"Saturation", saturation(*controller), 5.0f}, {"Contrast", contrast, -3.0f}};
    for (const auto& c : cases) {
        c.value.value = c.outside;
        c.value.push();
    }
    host().runFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto& slider = *ui->sliders.at(c.label)->slider;
        const glm::vec4 track = slider.drawRect;
        const glm::vec4 knob = slider.getSliderIndicatorDrawRect();
        EXPECT_GE(knob.x, track.x);
        EXPECT_LE(knob.x + knob.z, track.x + track.z + 1e-3f);
        EXPECT_FLOAT_EQ(slider.value, c.outside);
        EXPECT_FLOAT_EQ(std::get<float>(c.value.value), c.outside);
    }
}

// An edit in the effect's own window writes the value and pushes it, as here.
TEST_F(OverlayInput, ASliderShowsAnEditMadeElsewhereAndTheNameComparesItWithTheDefault) {
    constexpr int kSaturationRow = 5;
    click(kLayout.toggle(OverlayLayout::colors));
    gfx::fx::GlobalUniform& value = saturation(*controller);
    const float defaultValue = std::get<float>(value.uiData.defaultValue);
    const float edited = defaultValue + 0.25f;
    value.value = edited;
    value.push();
    host().runFrame();
    const auto& slider = *ui->sliders.at("Saturation");
    EXPECT_FLOAT_EQ(slider.slider->value, edited);

    click(kLayout.sliderName(kSaturationRow));
    EXPECT_FLOAT_EQ(std::get<float>(value.value), defaultValue);
    EXPECT_FLOAT_EQ(slider.slider->value, defaultValue);
    click(kLayout.sliderName(kSaturationRow));
    EXPECT_FLOAT_EQ(std::get<float>(value.value), edited);
    EXPECT_FLOAT_EQ(slider.slider->value, edited);
}

} // namespace
} // namespace korvid::test
