/*
 * Drives the complete overlay with simulated mouse and key input and checks the widget tree, the
 * bound values and the callbacks. BoundValues owns the numbers, the UI receives pointers into
 * them, and the Overlay fixture builds both and draws into a recording draw API. Widgets get their
 * rectangles when a frame is drawn, so the helpers draw after each click before the next one aims
 * at a widget. The derived fixtures run the general tests with and without depth of field, read
 * the log back, or record the order of preset and focus mode callbacks.
 */
#include "ui/UI.h"
#include "OverlayFixture.h"
#include "fixtures/SimhostRun.h"
#include "foundation/Logger.h"
#include "gfx/fx/GlobalUniform.h"
#include "gfx/fx/Var.h"
#include "gfx/shader/Uniform.h"
#include "plugin/Language.h"
#include "ui/Slider.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvid::UI;
using korvid::test::centreOf;
using kwui::MouseBtnState;

// The flag decides which map of BoundValues holds the value: globals, with linked shader uniforms,
// or vars, without them.
struct BindingRow {
    const char* name;
    bool isGlobalUniform;
};

// The controller's bindings, in its order; the last four only with depth of field.
const std::vector<BindingRow> kColorAndEffectRows{
    {"Contrast", true},   {"Lift", false}, {"Gamma", false},     {"Gain", false},    {"Temperature", true},
    {"Saturation", true}, {"Sepia", true}, {"Film Grain", true}, {"Vignette", true}, {"Sharpening", true},
};
const std::vector<BindingRow> kDepthOfFieldRows{
    {"Focal Length", true}, {"Lens Speed", true}, {"Near Blur", true}, {"Far Blur", true}};

// Effect values as the effects hold them: every global uniform feeds two shader uniforms.
// Each value runs from 0 to 2 with a default of its own.
class BoundValues {
public:
    // Fills the maps in row order. Both are std::map, whose nodes never move, so the pointers
    // handed out by bindings() stay valid while this object lives.
    explicit BoundValues(bool depthOfField) {
        rows = kColorAndEffectRows;
        if (depthOfField) {
            rows.insert(rows.end(), kDepthOfFieldRows.begin(), kDepthOfFieldRows.end());
        }
        // Grows by 0.05 before each use, so Contrast gets 0.55, Gain 0.7 and Far Blur, the
        // fourteenth row, 1.2. Different defaults reveal a value that was taken from the wrong
        // binding.
        float defaultValue = 0.5f;
        for (const BindingRow& row : rows) {
            defaultValue += 0.05f;
            gfx::shader::UiData uiData;
            uiData.defaultValue = defaultValue;
            uiData.min = 0.0f;
            uiData.max = 2.0f;
            uiData.controlKind = gfx::shader::UiWidget::sliderFloat;
            if (row.isGlobalUniform) {
                auto& global =
                    globals.try_emplace(row.name, row.name, gfx::shader::UniformType::float32, defaultValue, uiData)
                        .first->second;
                // Two uniforms per global show whether a change reaches every linked one and not
                // just the first.
                for (int program = 0; program < 2; ++program) {
                    global.linkedUniforms.push_back(gfx::shader::makeUniform(
                        global.name.c_str(), gfx::shader::UniformType::float32, defaultValue, true));
                }
            } else {
                vars[row.name] = gfx::fx::Var{row.name, defaultValue, uiData, ""};
            }
        }
    }

    // Makes the controls in row order, each pointing at the value and the range stored here, so
    // this object must outlive the UI that receives them. Naming a row in leftOut omits it, which
    // gives a test an incomplete set.
    std::vector<UI::ShaderValControl> bindings(const std::string& leftOut = "") {
        std::vector<UI::ShaderValControl> made;
        for (const BindingRow& row : rows) {
            if (row.name == leftOut) {
                continue;
            }
            if (row.isGlobalUniform) {
                auto& global = globals.at(row.name);
                made.push_back({row.name, &global, true, &global.value, &global.uiData});
            } else {
                auto& var = vars.at(row.name);
                made.push_back({row.name, &var, false, &var.value, &var.uiData});
            }
        }
        return made;
    }
    // Returns a reference, so a test can write a value behind the UI's back, as a loaded preset
    // would. An unknown name throws from at().
    UniformValue& value(const std::string& name) {
        return globals.count(name) ? globals.at(name).value : vars.at(name).value;
    }
    // Reads the default from the range data, which stays as it was when the current value changes.
    float defaultOf(const std::string& name) {
        const auto& uiData = globals.count(name) ? globals.at(name).uiData : vars.at(name).uiData;
        return std::get<float>(uiData.defaultValue);
    }
    void markAllClean() {
        for (auto& [name, global] : globals) {
            for (auto& uniform : global.linkedUniforms) {
                uniform->dirty = false;
            }
        }
    }
    // Lists a name once for each dirty uniform, in the map's alphabetical order. A change to both
    // blurs therefore gives Far Blur twice, then Near Blur twice.
    std::vector<std::string> dirtyUniforms() const {
        std::vector<std::string> dirty;
        for (const auto& [name, global] : globals) {
            for (const auto& uniform : global.linkedUniforms) {
                if (uniform->dirty) {
                    dirty.push_back(name);
                }
            }
        }
        return dirty;
    }

    std::vector<BindingRow> rows;
    std::map<std::string, gfx::fx::GlobalUniform> globals;
    std::map<std::string, gfx::fx::Var> vars;
};

// With every panel open the overlay is about 900 pixels high.
constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

// A full-HD overlay over the recording table, with or without depth of field.
class Overlay : public korvid::test::GlTest {
protected:
    // The values come first because the UI's constructor takes pointers into them. The closing
    // frame lays the widgets out, so a test can click straight away.
    void build(bool depthOfField) {
        values = std::make_unique<BoundValues>(depthOfField);
        ui = std::make_unique<UI>(depthOfField, "/nonexistent/resources", values->bindings());
        recorder.frame.windowWidth = static_cast<int>(kWidth);
        recorder.frame.windowHeight = static_cast<int>(kHeight);
        frame();
    }
    // Drops the commands of the previous frame, so that the recorder holds what the latest draw
    // produced and nothing older.
    void frame() {
        recorder.commands.clear();
        ui->draw(recorder.params);
    }
    void clickAndDraw(const kwui::Widget& widget) {
        pointer.click(widget);
        frame();
    }
    void openEveryPanel() {
        for (const auto& button :
             {ui->mainBar->presetsButton, ui->mainBar->depthOfFieldButton, ui->mainBar->fieldOfViewButton,
              ui->mainBar->colorsButton, ui->mainBar->effectsButton}) {
            // Without depth of field its button is null and is passed over.
            if (button) {
                clickAndDraw(*button);
            }
        }
    }
    korvid::ui::Slider& slider(const std::string& name) { return *ui->sliders.at(name); }
    // Relies on the tree's shape: the root's first child is an Align, and its child is the
    // StackLayout that holds the main bar followed by the panels.
    std::vector<std::shared_ptr<kwui::Widget>> column() const {
        auto top = std::dynamic_pointer_cast<kwui::Align>(ui->root->children.at(0));
        return std::dynamic_pointer_cast<kwui::StackLayout>(top->child)->children;
    }
    // Presses on a slider's track where the fraction t of its range lies.
    void pressTrack(korvid::ui::Slider& row, float t) {
        auto& track = *row.slider;
        // Finds where the indicator's centre must be: the track's left edge, plus the scaled
        // stopper, plus half an indicator, plus the fraction t of the travel. For t = 0 the
        // indicator touches the left stopper, and on a range from 0 to 2 a t of 0.75 means 1.5.
        const float x = track.drawRect.x + track.stopperWidth * track.effectiveScale +
                        track.getActualIndicatorWidth() / 2 + track.getSliderRangeLength() * t;
        pointer.press({x, centreOf(track).y});
        pointer.release({x, centreOf(track).y});
        frame();
    }

    korvid::test::RecordingDrawApi recorder;
    // Declared before the UI so that it is destroyed after it, because the UI's bindings point
    // into these values.
    std::unique_ptr<BoundValues> values;
    std::unique_ptr<UI> ui;
    // The lambdas read the ui member at each call, so the same pointer keeps working after build()
    // has replaced the overlay.
    korvid::test::Pointer pointer{
        [this](float x, float y) { return ui->onMousePosition(x, y); },
        [this](float x, float y, MouseBtnState state) { return ui->onLeftMouse(x, y, state); },
        [this](float x, float y, MouseBtnState state) { return ui->onRightMouse(x, y, state); }};
};

class OverlayTree : public Overlay, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base set-up has to come first, as build() already draws a frame.
        Overlay::SetUp();
        build(GetParam());
    }
};

TEST_P(OverlayTree, AMainBarTopLeftOverHiddenPanels) {
    ASSERT_EQ(ui->root->children.size(), 1u);
    std::vector<std::shared_ptr<kwui::Widget>> expected{ui->mainBar->bar, ui->presetStack};
    if (GetParam()) {
        expected.push_back(ui->dofStack);
    }
    expected.insert(expected.end(), {ui->fovStack, ui->colorStack, ui->fxStack, ui->updateBar->container});
    EXPECT_EQ(column(), expected);
    // Starts at 1 because entry 0 is the main bar, the one row that is visible from the start.
    for (std::size_t i = 1; i < expected.size(); ++i) {
        EXPECT_FALSE(expected[i]->isVisible()) << "panel " << i;
    }
    // The y axis points up and a rectangle starts at its lower edge: 1080 - 32 - 42 = 1006 puts
    // the top of the 42 high bar 32 pixels below the window's top.
    EXPECT_EQ(ui->mainBar->bar->drawRect, glm::vec4(32, kHeight - 32 - 42, 600, 42));
    EXPECT_EQ(ui->dofStack != nullptr, GetParam());
    EXPECT_EQ(ui->mainBar->depthOfFieldButton != nullptr, GetParam());
}

TEST_P(OverlayTree, EveryPanelOpensUnderThePreviousOne) {
    openEveryPanel();
    // The update bar is not among the panels opened by main bar buttons, so it has to be shown
    // separately.
    ui->setUpdateBarVisibility(true);
    frame();
    float previousBottom = ui->mainBar->bar->drawRect.y;
    for (const auto& panel : column()) {
        if (panel == ui->mainBar->bar) {
            continue;
        }
        ASSERT_TRUE(panel->isVisible());
        // With y pointing up, a panel's top is its y plus its height. It must lie 8 pixels below
        // the lower edge of the row above it.
        EXPECT_FLOAT_EQ(panel->drawRect.y + panel->getSize().y, previousBottom - 8);
        previousBottom = panel->drawRect.y;
    }
    EXPECT_GT(previousBottom, 0);
}

TEST_P(OverlayTree, PanelsHoldTheirSlidersInOrderWithTranslatedLabels) {
    // German is set only while the overlay is built. The frames drawn later still show german
    // labels, so the texts are fixed at construction. The language goes back to 0 at once because
    // this fixture has no tear-down that would do it.
    korvid::currentLanguage = 2;
    build(GetParam());
    korvid::currentLanguage = 0;
    openEveryPanel();
    const auto texts = recorder.ofKind(gfx::api::Type::text);
    std::vector<std::string> shown;
    for (const auto& text : texts) {
        shown.push_back(text.text);
    }
    const std::vector<std::string> colours{"Kontrast", "Schattenlevel", "Gamma", "Gain", "Temperatur", "Sättigung"};
    const auto start = std::find(shown.begin(), shown.end(), colours.front());
    ASSERT_NE(start, shown.end());
    // Six consecutive entries are compared, which checks the order of the colour sliders and that
    // nothing else is drawn between their labels.
    EXPECT_EQ(std::vector<std::string>(start, start + 6), colours);
    for (const char* text : {"Sichtfeld", "Bildkörnung", "Schärfen", "Preset", "Speichern"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
    }
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Tiefenschärfe") != shown.end(), GetParam());
    EXPECT_EQ(ui->colorStack->children.size(), 6u);
    EXPECT_EQ(ui->fxStack->children.size(), 4u);
}

TEST_P(OverlayTree, TogglesFireAfterTheirPanelChanged) {
    std::vector<std::string> events;
    // Each event joins the argument with the panel's visibility at the moment of the call. A
    // callback fired before the panel changed would record "fov open hidden" and fail the
    // comparison.
    ui->onFieldOfViewToggle = [&](bool open) {
        events.push_back(std::string("fov ") + (open ? "open" : "closed") +
                         (ui->fovStack->isVisible() ? " shown" : " hidden"));
    };
    ui->onDepthOfFieldToggle = [&](bool open) {
        events.push_back(std::string("dof ") + (open ? "open" : "closed") +
                         (ui->dofStack->isVisible() ? " shown" : " hidden"));
    };
    clickAndDraw(*ui->mainBar->fieldOfViewButton);
    clickAndDraw(*ui->mainBar->fieldOfViewButton);
    std::vector<std::string> expected{"fov open shown", "fov closed hidden"};
    if (GetParam()) {
        clickAndDraw(*ui->mainBar->depthOfFieldButton);
        clickAndDraw(*ui->mainBar->depthOfFieldButton);
        expected.insert(expected.end(), {"dof open shown", "dof closed hidden"});
    }
    EXPECT_EQ(events, expected);
}

TEST_P(OverlayTree, EachBindingReachesItsTarget) {
    openEveryPanel();
    // One step of the focus mode selector brings up Focal Length and Lens Speed, which are hidden
    // in the first mode and could not be pressed there.
    if (GetParam()) {
        clickAndDraw(*ui->dofBar->focusModeSelector->rightArrow);
    }
    for (const BindingRow& row : values->rows) {
        SCOPED_TRACE(row.name);
        values->markAllClean();
        pressTrack(slider(row.name), 0.75f);
        const float shown = slider(row.name).slider->value;
        // The pressed position may miss the exact fraction slightly, hence the tolerance. The
        // comparison after it is exact, since the bound value must be the very number the slider
        // holds.
        EXPECT_NEAR(shown, 1.5f, 0.02f);
        EXPECT_EQ(std::get<float>(values->value(row.name)), shown);
        if (row.isGlobalUniform) {
            EXPECT_EQ(values->dirtyUniforms(), (std::vector<std::string>{row.name, row.name}));
            for (const auto& uniform : values->globals.at(row.name).linkedUniforms) {
                EXPECT_EQ(std::get<float>(uniform->value), shown);
            }
        } else {
            // Lift, Gamma and Gain have no linked uniforms, so a dirty one here would mean that
            // the press also reached some other binding.
            EXPECT_TRUE(values->dirtyUniforms().empty());
        }
    }
}

TEST_P(OverlayTree, UpdateValuesMovesEveryBoundSliderToItsTarget) {
    float next = 0.1f;
    for (const BindingRow& row : values->rows) {
        // Gives each row its own target, 0.1, 0.2 and so on up to 1.4 with depth of field. The
        // checking loop repeats the same additions, so rounding is the same on both sides.
        values->value(row.name) = next;
        next += 0.1f;
    }
    // A preset may store a number of another type.
    values->value("Contrast") = std::int32_t{2};
    values->markAllClean();
    ui->getFoVSlider()->slider->setValue(90.0f);
    ui->updateValues();
    next = 0.1f;
    for (const BindingRow& row : values->rows) {
        SCOPED_TRACE(row.name);
        const float expected = std::string(row.name) == "Contrast" ? 2.0f : next;
        EXPECT_FLOAT_EQ(slider(row.name).slider->value, expected);
        EXPECT_FLOAT_EQ(slider(row.name).slider->normalizedValue, expected / 2);
        next += 0.1f;
    }
    // Each global marks both of its uniforms: 14 for the seven globals without depth of field, 22
    // for the eleven with it. The field of view slider has no binding and keeps its 90.
    EXPECT_EQ(values->dirtyUniforms().size(), 2 * values->globals.size());
    EXPECT_FLOAT_EQ(ui->getFoVSlider()->slider->value, 90.0f);
}

TEST_P(OverlayTree, RightDragOnTheMainBarScalesWithinBounds) {
    struct Case {
        glm::vec2 step;
        int steps;
        float scale;
    };
    // A step changes the scale by its length divided by 1000, and the sign of x decides the
    // direction: (30, 40) is 50 long and adds 0.05, (-30, 40) takes 0.05 away. With x at 0 the
    // overlay grows. Three steps of length 500 would go well past the bounds and stop at 1.5 or
    // 0.5.
    for (const Case& c :
         {Case{{30, 40}, 1, 1.05f}, Case{{-30, 40}, 1, 0.95f}, Case{{0, 40}, 1, 1.04f}, Case{{30, 40}, 2, 1.1f},
          Case{{-30, -40}, 1, 0.95f}, Case{{300, 400}, 3, 1.5f}, Case{{-300, 400}, 3, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.step.x << ", " << c.step.y << " x " << c.steps);
        // Rebuilt for each case, so that every drag starts from a scale of 1.
        build(GetParam());
        const glm::vec2 free{32 + 450, kHeight - 32 - 21};
        pointer.move(free.x, free.y);
        ui->onRightMouse(free.x, free.y, MouseBtnState::Down);
        glm::vec2 at = free;
        for (int i = 0; i < c.steps; ++i) {
            at += c.step;
            pointer.move(at.x, at.y);
        }
        ui->onRightMouse(at.x, at.y, MouseBtnState::Up);
        EXPECT_NEAR(ui->scale, c.scale, 1e-5);
        frame();
        // Anchored at the top-left corner, the padding scaled with everything else.
        EXPECT_NEAR(ui->mainBar->bar->drawRect.x, 32 * ui->scale, 1e-3);
        // The column's rows are placed on whole pixels.
        EXPECT_NEAR(ui->mainBar->bar->drawRect.y + ui->mainBar->bar->drawRect.w, kHeight - 32 * ui->scale, 1.0);
        EXPECT_NEAR(ui->mainBar->bar->drawRect.z, 600 * ui->scale, 1e-3);
        EXPECT_EQ(ui->position, glm::vec2(0));
    }
}

TEST_P(OverlayTree, LeftDragMovesTheOverlayWithoutBounds) {
    pointer.leftDrag({32 + 450, kHeight - 32 - 21}, {{-500, 3}, {-1500, -3000}});
    // The steps add up: -500 - 1500 = -2000 and 3 - 3000 = -2997. This puts the bar entirely
    // outside the window, and nothing pulls it back.
    EXPECT_EQ(ui->position, glm::vec2(-2000, -2997));
    EXPECT_FLOAT_EQ(ui->scale, 1.0f);
    frame();
    EXPECT_EQ(glm::vec2(ui->mainBar->bar->drawRect), glm::vec2(32 - 2000, kHeight - 32 - 42 - 2997));
}

TEST_P(OverlayTree, TheFieldOfViewSliderReportsDegreesFromWideToNarrow) {
    std::vector<float> degrees;
    ui->onFieldOfViewChange = [&](float value) { degrees.push_back(value); };
    auto& fieldOfView = *ui->getFoVSlider();
    EXPECT_FLOAT_EQ(fieldOfView.slider->value, 60.0f);
    // The range runs backwards, from 160 at the left to 10 at the right, so 60 degrees lie at (160
    // - 60) / 150 = 2/3 of the track.
    EXPECT_FLOAT_EQ(fieldOfView.slider->normalizedValue, 2.0f / 3.0f);
    clickAndDraw(*ui->mainBar->fieldOfViewButton);
    // On the stoppers, past either end of the track; the slanted right one reaches the corner of
    // the slider's rectangle at its top.
    const glm::vec4 track = fieldOfView.slider->drawRect;
    pointer.click({track.x + track.z - 2, track.y + track.w - 2});
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(degrees.empty());
    EXPECT_EQ(degrees.back(), 10.0f);
    pointer.click({track.x + 2, track.y + 2});
    EXPECT_EQ(degrees.back(), 160.0f);
}

TEST_P(OverlayTree, ActionsReachCallablesFilledAfterConstruction) {
    std::vector<std::string> events;
    ui->onHideOverlay = [&] { events.push_back("hide"); };
    ui->onPresetSaveStart = [&] { events.push_back("save start"); };
    ui->onPresetSave = [&](const std::string& name) { events.push_back("save " + name); };
    ui->onEffectsOff = [&] { events.push_back("off"); };
    ui->onEffectsOn = [&] { events.push_back("on"); };
    ui->onUpdateStart = [&] { events.push_back("update"); };
    ui->setUpdateBarVisibility(true);
    clickAndDraw(*ui->mainBar->presetsButton);

    // One click on the option label accounts for both "off" and "on", in that order, ahead of
    // "save start".
    clickAndDraw(*ui->presetBar->presetSelector->optionLabel);
    clickAndDraw(*ui->presetBar->saveLabel);
    // The text field is clicked before the keys are sent, so that it is the one to receive them.
    clickAndDraw(*ui->presetBar->nameInput->textField);
    for (char key : std::string("My look")) {
        ui->onKeyboardEvent(key, xplm_DownFlag);
    }
    frame();
    clickAndDraw(*ui->presetBar->okButton);
    clickAndDraw(*ui->updateBar->updateLabel);
    // Aimed by coordinates instead of by widget: 586 pixels from the bar's left edge, which is 14
    // short of its right end.
    pointer.click({32 + 586, kHeight - 32 - 42 + 28});
    EXPECT_EQ(events, (std::vector<std::string>{"off", "on", "save start", "save My look", "update", "hide"}));
}

TEST_P(OverlayTree, EmptyCallablesLeaveOnlyTheUIsOwnChange) {
    // The same spot that reports "hide" in the test above, this time with no callable set. The
    // click must pass without a call.
    pointer.click({32 + 586, kHeight - 32 - 42 + 28});
    clickAndDraw(*ui->mainBar->fieldOfViewButton);
    EXPECT_TRUE(ui->fovStack->isVisible());
    clickAndDraw(*ui->mainBar->presetsButton);
    clickAndDraw(*ui->presetBar->presetSelector->rightArrow);
    // With no callable to accept or refuse the preset, the selector still moves from 0 to 1.
    EXPECT_EQ(ui->presetBar->presetSelector->selectedIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(DepthOfField, OverlayTree, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Supported" : "Unsupported"; });

// The controller's log, read back after each test.
class OverlayLog : public Overlay {
protected:
    void SetUp() override {
        Overlay::SetUp();
        // A folder named after the running test keeps the lines of other tests out of the count.
        logs = korvid::test::freshFolder(std::string("ui-logs/") +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        logger::init(logs);
    }
    void TearDown() override { logger::teardown(); }
    // Asks for the file name while the logger still runs, shuts it down so that the lines are in
    // the file, then starts it again for the rest of the test and the tear-down. A line counts
    // once, however often it contains the text.
    std::size_t linesContaining(const std::string& text) {
        const std::string file = logger::instance().currentLogFile();
        logger::teardown();
        std::ifstream in(file);
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);) {
            count += line.find(text) != std::string::npos;
        }
        logger::init(logs);
        return count;
    }

    std::filesystem::path logs;
};

TEST_F(OverlayLog, ANonNumberLeavesItsSliderAndIsLoggedOnce) {
    build(true);
    values->value("Gain") = glm::vec3(1);
    // Far Blur is bound after Gain, so its new value shows that the unusable one does not end the
    // update.
    values->value("Far Blur") = 0.25f;
    ui->updateValues();
    ui->updateValues();
    EXPECT_FLOAT_EQ(slider("Gain").slider->value, values->defaultOf("Gain"));
    EXPECT_FLOAT_EQ(slider("Far Blur").slider->value, 0.25f);
    EXPECT_EQ(linesContaining("Gain is not a number"), 1u);
}

TEST_F(OverlayLog, AnUnboundNameRaisesWithItsName) {
    // Sets the values up by hand, since build() would always pass the complete bindings.
    values = std::make_unique<BoundValues>(false);
    try {
        UI incomplete(false, "", values->bindings("Vignette"));
        FAIL() << "built without a Vignette binding";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("Vignette"), std::string::npos);
    }
}

TEST_F(OverlayLog, AnEmptyPresetListKeepsTheOptionsAppliesNothingAndIsLoggedOnce) {
    build(false);
    std::vector<std::uint64_t> selected;
    ui->onPresetSelect = [&](std::uint64_t index) {
        selected.push_back(index);
        return true;
    };
    ui->setPresetOptions({});
    ui->setPresetOptions({});
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(ui->presetBar->presetSelector->options, (std::vector<std::string>{"Option 1", "Option 2"}));
    EXPECT_EQ(linesContaining("No preset names"), 1u);
}

class PresetSelection : public Overlay {
protected:
    void SetUp() override {
        Overlay::SetUp();
        build(false);
        // The list is set before the callable, so selected starts out empty and the first entry,
        // "Last", is shown.
        ui->setPresetOptions({"Last", "Default", "Crisp"});
        ui->onPresetSelect = [this](std::uint64_t index) {
            // Recorded before the answer is given, so refused attempts appear in selected as well.
            selected.push_back(index);
            return refused.count(index) == 0;
        };
    }
    const kwui::MouseResponsiveLabel& label() const { return *ui->presetBar->presetSelector->optionLabel; }

    std::vector<std::uint64_t> selected;
    // The indices whose preset the controller refuses.
    std::set<std::uint64_t> refused;
};

TEST_F(PresetSelection, AnArrowPassesOverARefusedPresetWhichASelectionOfItsOwnLeavesShown) {
    refused = {2};
    const auto& selector = *ui->presetBar->presetSelector;
    clickAndDraw(*ui->mainBar->presetsButton);
    // "<<" from the first wraps to the refused last and goes on to the one before it.
    clickAndDraw(*selector.leftArrow);
    EXPECT_EQ(label().text, "Default");
    EXPECT_EQ(selector.selectedIndex, 1);
    ui->setPresetSelection(2);
    EXPECT_EQ(label().text, "Default");
    EXPECT_EQ(selector.selectedIndex, 1);
    // The next step goes on from there, past the refused one and round to the first.
    clickAndDraw(*selector.rightArrow);
    EXPECT_EQ(label().text, "Last");
    EXPECT_EQ(selector.selectedIndex, 0);
    // The left arrow tries 2, is refused and settles on 1. The direct selection tries 2 and stays
    // on 1 without looking further. The right arrow tries 2 again, then wraps to 0.
    EXPECT_EQ(selected, (std::vector<std::uint64_t>{2, 1, 2, 2, 0}));
}

TEST_F(PresetSelection, TheFirstListAppliesNothingBeforeTheCallableIsSet) {
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(label().text, "Last");
}

TEST_F(PresetSelection, SelectingAppliesEvenTheSameIndexAndFallsBackToTheFirst) {
    ui->setPresetSelection(2);
    ui->setPresetSelection(2);
    EXPECT_EQ(label().text, "Crisp");
    ui->setPresetSelection(3);
    EXPECT_EQ(label().text, "Last");
    // Narrowed to an int before the range check, this index would become -1, so it also tests that
    // the comparison is made at full width.
    ui->setPresetSelection(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(selected, (std::vector<std::uint64_t>{2, 2, 0, 0}));
}

TEST_F(PresetSelection, ANewListKeepsAnIndexThatStillExistsAndAppliesItAgain) {
    ui->setPresetSelection(1);
    ui->setPresetOptions({"Aircraft", "Last", "Default", "Crisp"});
    // The index is kept, not the name: 1 was "Default" in the old list and is "Last" in the new
    // one. Later index 3 no longer exists in a list of two, so 0 is applied.
    EXPECT_EQ(label().text, "Last");
    ui->setPresetSelection(3);
    ui->setPresetOptions({"Last", "Default"});
    EXPECT_EQ(label().text, "Last");
    EXPECT_EQ(selected, (std::vector<std::uint64_t>{1, 1, 3, 0}));
}

TEST_F(PresetSelection, TheArrowsStepThroughTheNewList) {
    clickAndDraw(*ui->mainBar->presetsButton);
    clickAndDraw(*ui->presetBar->presetSelector->leftArrow);
    EXPECT_EQ(label().text, "Crisp");
    EXPECT_EQ(selected, std::vector<std::uint64_t>{2});
}

// The depth-of-field panel: blurs back at their defaults whenever it opens or the focus mode
// changes, and only then the controller hears of the new mode.
class DepthOfFieldPanel : public Overlay {
protected:
    void SetUp() override {
        Overlay::SetUp();
        build(true);
        // Records the state of the panel at the moment of the call, so the expected strings prove
        // that the reset and the change of the lens sliders came first.
        ui->onFocusModeChange = [this](korvid::ui::DoFBar::FocusMode mode) {
            events.push_back(
                "mode " + std::to_string(static_cast<int>(mode)) + (blursAtDefault() ? " blurs reset" : " blurs kept") +
                (slider("Focal Length").bar->isVisible() && slider("Lens Speed").bar->isVisible() ? " lens shown"
                                                                                                  : " lens hidden"));
        };
    }
    bool blursAtDefault() {
        return std::get<float>(values->value("Far Blur")) == values->defaultOf("Far Blur") &&
               std::get<float>(values->value("Near Blur")) == values->defaultOf("Near Blur");
    }
    // Imitates a preset load: it writes the values directly and lets the sliders follow. Both
    // numbers differ from the defaults, 1.2 for Far Blur and 1.15 for Near Blur, so a later reset
    // is noticeable.
    void presetSetsBlurs() {
        values->value("Far Blur") = 1.9f;
        values->value("Near Blur") = 0.1f;
        ui->updateValues();
        ASSERT_FALSE(blursAtDefault());
    }

    std::vector<std::string> events;
};

TEST_F(DepthOfFieldPanel, OpeningResetsTheBlursAndClosingKeepsThem) {
    presetSetsBlurs();
    values->markAllClean();
    clickAndDraw(*ui->mainBar->depthOfFieldButton);
    EXPECT_TRUE(blursAtDefault());
    EXPECT_EQ(values->dirtyUniforms(), (std::vector<std::string>{"Far Blur", "Far Blur", "Near Blur", "Near Blur"}));
    EXPECT_FALSE(slider("Focal Length").bar->isVisible());

    // The blurs are moved away again while the panel is open, because only then can closing show
    // that it leaves them alone.
    presetSetsBlurs();
    clickAndDraw(*ui->mainBar->depthOfFieldButton);
    EXPECT_FALSE(blursAtDefault());
}

TEST_F(DepthOfFieldPanel, TheFocusModeShowsTheLensAndResetsTheBlursBeforeItIsReported) {
    clickAndDraw(*ui->mainBar->depthOfFieldButton);
    presetSetsBlurs();
    clickAndDraw(*ui->dofBar->focusModeSelector->rightArrow);
    // Needed a second time, since the first mode change has already reset the blurs and the next
    // reset would go unnoticed. Two steps to the right lead from mode 0 to 1 and back to 0.
    presetSetsBlurs();
    clickAndDraw(*ui->dofBar->focusModeSelector->rightArrow);
    EXPECT_EQ(events, (std::vector<std::string>{"mode 1 blurs reset lens shown", "mode 0 blurs reset lens hidden"}));
}

TEST_F(DepthOfFieldPanel, TheTargetButtonStartsThePick) {
    int picks = 0;
    ui->onFocusPointPick = [&] { ++picks; };
    clickAndDraw(*ui->mainBar->depthOfFieldButton);
    clickAndDraw(*ui->dofBar->focusPointButton);
    EXPECT_EQ(picks, 1);
}

} // namespace
