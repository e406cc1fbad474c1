/*
 * Draws the overlay into an offscreen framebuffer and writes PNG pictures of several states and
 * languages for a person to look at. Each test builds the UI over fixed slider values, drives it
 * with simulated clicks, keys and drags, then redraws and saves. The automatic checks are few: the
 * file was written and a dark panel pixel is in it. Building must come before any pointer action,
 * and a state change shows in the picture only after another draw.
 */
#include "OverlayFixture.h"
#include "fixtures/UiDrawingStack.h"
#include "gfx/fx/GlobalUniform.h"
#include "gfx/fx/Var.h"
#include "plugin/Language.h"
#include "simhost/PngWriter.h"
#include "ui/Fonts.h"
#include "ui/UI.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvid::UI;
using kwui::MouseBtnState;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Values for every slider the overlay binds, away from their ends so the knobs show.
class SliderValues {
public:
    // Within the shared range of 0 to 2, a value of 0.6 lies at 30 percent and 1.3 at 65 percent.
    // Both also differ from their defaults of 0.5 and 1.0.
    SliderValues() {
        for (const char* name : {"Contrast", "Temperature", "Saturation", "Sepia", "Film Grain", "Vignette",
                                 "Sharpening", "Focal Length", "Lens Speed", "Near Blur", "Far Blur"}) {
            globals.try_emplace(name, name, gfx::shader::UniformType::float32, 0.6f, uiData(0.5f));
        }
        for (const char* name : {"Lift", "Gamma", "Gain"}) {
            vars[name] = gfx::fx::Var{name, 1.3f, uiData(1.0f), ""};
        }
    }
    // Bindings the overlay without depth of field leaves unused are harmless.
    std::vector<UI::ShaderValControl> bindings() {
        // The controls hold raw pointers into the two maps. Map nodes do not move, so the pointers
        // stay valid as long as this object lives and no entry is erased.
        std::vector<UI::ShaderValControl> made;
        for (auto& [name, global] : globals) {
            made.push_back({name, &global, true, &global.value, &global.uiData});
        }
        for (auto& [name, var] : vars) {
            made.push_back({name, &var, false, &var.value, &var.uiData});
        }
        return made;
    }

private:
    static gfx::shader::UiData uiData(float defaultValue) {
        gfx::shader::UiData data;
        data.defaultValue = defaultValue;
        data.min = 0.0f;
        data.max = 2.0f;
        data.controlKind = gfx::shader::UiWidget::sliderFloat;
        return data;
    }

    std::map<std::string, gfx::fx::GlobalUniform> globals;
    std::map<std::string, gfx::fx::Var> vars;
};

// The overlay drawn for real over a plain backdrop, saved under the build folder's screenshots
// for a person to look at.
class OverlayScreenshot : public korvid::test::GlTest {
protected:
    // The drawing stack needs the GL context that the base set-up makes.
    void SetUp() override {
        GlTest::SetUp();
        stack = std::make_unique<korvid::test::UiDrawingStack>(kWidth, kHeight, korvid::ui::Fonts::normal());
        // These are raw pointers into the stack, so they have to be set again if the stack is ever
        // replaced.
        params = {&stack->frame, &stack->renderObjects, &stack->table};
    }
    // The language is a global, so it is put back to 0 lest the next test in this process inherit
    // it.
    void TearDown() override { korvid::currentLanguage = 0; }

    // The language is set before the UI is constructed, so the constructor and the first draw both
    // run under it.
    void build(bool depthOfField, int language = 0) {
        korvid::currentLanguage = language;
        ui = std::make_unique<UI>(depthOfField, "", values.bindings());
        ui->setPresetOptions({"Last", "Default", "Golden Hour"});
        draw();
    }
    void draw() {
        glBindFramebuffer(GL_FRAMEBUFFER, stack->framebuffer);
        glClearColor(0.42f, 0.55f, 0.68f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        stack->table.clearUiCommands();
        ui->draw(params);
        stack->table.flushUiCommands();
    }
    // Redraws after every click, so that a bar the click opened has been drawn before the next
    // click aims at one of its widgets.
    void click(const kwui::Widget& widget) {
        pointer.click(widget);
        draw();
    }
    void openEveryPanel() {
        for (const auto& button :
             {ui->mainBar->presetsButton, ui->mainBar->depthOfFieldButton, ui->mainBar->fieldOfViewButton,
              ui->mainBar->colorsButton, ui->mainBar->effectsButton}) {
            // A null button is skipped, which lets one list serve the overlay with and without
            // depth of field.
            if (button) {
                click(*button);
            }
        }
        // Off the buttons, so none shows its hover colour.
        pointer.move(kWidth - 10, 10);
        draw();
    }
    void save(const std::string& name) {
        const auto folder = std::filesystem::path(KORVID_BUILD_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const auto pixels = korvid::test::readPixels(stack->framebuffer, 0, 0, kWidth, kHeight);
        const auto file = folder / (name + ".png");
        // A failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(simhost::WriteBottomUpPng(file, kWidth, kHeight, pixels));
        // Something of the overlay's dark panels is in the picture.
        bool panelSeen = false;
        // Pixels are four bytes each, and the search stops at the first match. The backdrop cannot
        // match by itself: its red of 0.42 comes to about 107, not 33.
        for (std::size_t i = 0; i < pixels.size() && !panelSeen; i += 4) {
            panelSeen = pixels[i] == 33 && pixels[i + 1] == 33 && pixels[i + 2] == 33;
        }
        EXPECT_TRUE(panelSeen) << file;
    }

    // Declared before the UI and so destroyed after it, since the UI's bindings point into these
    // values.
    SliderValues values;
    std::unique_ptr<korvid::test::UiDrawingStack> stack;
    gfx::RenderParams params;
    std::unique_ptr<UI> ui;
    // The lambdas look up the UI at the time of the call, so the pointer keeps working when a new
    // UI is built.
    korvid::test::Pointer pointer{
        [this](float x, float y) { return ui->onMousePosition(x, y); },
        [this](float x, float y, MouseBtnState state) { return ui->onLeftMouse(x, y, state); },
        [this](float x, float y, MouseBtnState state) { return ui->onRightMouse(x, y, state); }};
};

struct PanelsCase {
    const char* name;
    int language;
    bool depthOfField;
};

class AllPanels : public OverlayScreenshot, public ::testing::WithParamInterface<PanelsCase> {};

TEST_P(AllPanels, Saved) {
    build(GetParam().depthOfField, GetParam().language);
    openEveryPanel();
    if (GetParam().depthOfField) {
        click(*ui->dofBar->focusModeSelector->rightArrow);
        pointer.move(kWidth - 10, 10);
        draw();
    }
    save(std::string("overlay_all_panels_") + GetParam().name);
}

// The case name ends both the test's name and the picture's file name, so it must be unique and
// use only characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(Languages, AllPanels,
                         ::testing::Values(PanelsCase{"english", 0, true}, PanelsCase{"english_no_dof", 0, false},
                                           PanelsCase{"german", 2, true}, PanelsCase{"german_no_dof", 2, false},
                                           PanelsCase{"french", 1, true}, PanelsCase{"spanish", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayScreenshot, NameEntry) {
    build(true);
    click(*ui->mainBar->presetsButton);
    click(*ui->presetBar->saveLabel);
    click(*ui->presetBar->nameInput->textField);
    for (char key : std::string("My look")) {
        ui->onKeyboardEvent(key, xplm_DownFlag);
    }
    draw();
    save("overlay_name_entry");
}

TEST_F(OverlayScreenshot, UpdateBar) {
    build(true);
    ui->setUpdateBarVisibility(true);
    draw();
    save("overlay_update_bar");
}

TEST_F(OverlayScreenshot, ScaleOneAndAHalf) {
    build(true);
    click(*ui->mainBar->presetsButton);
    click(*ui->mainBar->colorsButton);
    ui->setUpdateBarVisibility(true);
    // The drag starts at the main bar's free area, 450 pixels into the bar and halfway up, and
    // ends 300 pixels right and 400 down.
    pointer.move(482, kHeight - 53);
    ui->onRightMouse(482, kHeight - 53, MouseBtnState::Down);
    pointer.move(482 + 300, kHeight - 53 - 400);
    ui->onRightMouse(482 + 300, kHeight - 53 - 400, MouseBtnState::Up);
    // Stops the test before a picture at another scale could be saved under this name.
    ASSERT_FLOAT_EQ(ui->scale, 1.5f);
    pointer.move(kWidth - 10, 10);
    draw();
    save("overlay_scale_1_5");
}

} // namespace
