/*
 * Drives the control panel and the controller's own control windows with simulated clicks, keys
 * and frames, then checks the shown text, the preset files on disk, the log and the drawn pixels.
 * The fixture gives each test a fresh window whose content is built from the live controller.
 * Tests address widgets by their place in a scan of that window, so a row added to or removed from
 * the panel shifts the indices, and a scan has to be repeated after a click that changes the
 * layout.
 */
#include "ImContentFixture.h"
#include "LiveControllerFixture.h"
#include "gfx/fx/CinematicDoF.h"
#include "ui/ControlWindowContent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The test panel's content on a live controller, in a window of its own.
class ControlPanelTest : public LiveControllerTest {
protected:
    static void SetUpTestSuite() { startLiveHost("ui-control-panel"); }

    void SetUp() override {
        LiveControllerTest::SetUp();
        window = asPlugin([] { return std::make_unique<ContentWindow>(); });
        window->content = [this] { ui::buildControlPanel(*controller); };
        // Draws the content once, so a test body can read the shown text straight away.
        host().runFrame();
    }
    void TearDown() override {
        // The window's content calls into the controller, so the window goes before the base
        // fixture is torn down.
        asPlugin([this] { window.reset(); });
        LiveControllerTest::TearDown();
    }

    std::vector<FoundItem> items() { return scanWindowItems(*window, pluginId); }

    void type(const std::string& text) {
        for (char typed : text) {
            host().key(typed, 0, 0);
            host().key(typed, xplm_UpFlag, 0);
        }
    }
    void eraseField() {
        // The field's text is not read back: forty backspaces clear a name of up to forty
        // characters.
        for (int i = 0; i < 40; ++i) {
            host().key('\b', 0, 0x08);
            host().key('\b', xplm_UpFlag, 0x08);
        }
    }

    // The folder need not exist: the save test deletes it and then looks whether saving made it
    // again.
    std::filesystem::path customPresets() const { return host().root() / "Output/preferences/Korvid/presets"; }

    std::unique_ptr<ContentWindow> window;
};

TEST_F(ControlPanelTest, ActivateKorvidSwitchesTheEffectsAndOffShowsNothingElse) {
    ASSERT_TRUE(controller->isEffectsActive());
    const FoundItem activate = items().at(0);
    tapAt(activate.centre());
    EXPECT_FALSE(controller->isEffectsActive());
    host().runFrame();
    EXPECT_THAT(window->shownText, Not(HasSubstr("Presets")));
    EXPECT_THAT(window->shownText, HasSubstr("Activate Korvid"));

    // Press and release are spelled out here so that exactly one frame follows the release, and
    // the text checked below comes from that frame.
    host().mouse(xplm_MouseDown, activate.centre()[0], activate.centre()[1]);
    host().runFrame();
    host().mouse(xplm_MouseUp, activate.centre()[0], activate.centre()[1]);
    host().runFrame();
    EXPECT_TRUE(controller->isEffectsActive());
    // The rest shows in the frame that switched the effects on.
    EXPECT_THAT(window->shownText, HasSubstr("Presets"));
}

TEST_F(ControlPanelTest, SaveWritesOnlyNamesThatThePresetRuleAccepts) {
    tapAt(items().at(1).centre()); // the "Presets" header
    struct Case {
        const char* typed;
        const char* file; // written, or null
    };
    const Case cases[] = {
        {"My look", "My look.kvd.json"}, {"", nullptr}, {"..", nullptr}, {"../x", nullptr}, {"a/b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Leaves no file of an earlier case, so whatever is listed below was written by this one.
        std::filesystem::remove_all(customPresets());
        tapAt(items().at(2).centre()); // "Save"
        // Asking for a name adds rows, hence the new scan: the field is now item 3 and its own
        // "Save" item 4.
        const auto saving = items();
        ASSERT_THAT(window->shownText, HasSubstr("Enter file name to save to:"));
        tapAt(saving.at(3).centre()); // the name field
        eraseField();
        type(c.typed);
        tapAt(items().at(4).centre()); // "Save" beside the field
        host().runFrame();
        EXPECT_THAT(window->shownText, Not(HasSubstr("Enter file name to save to:")));
        std::vector<std::string> written;
        if (std::filesystem::is_directory(customPresets())) {
            for (const auto& entry : std::filesystem::directory_iterator(customPresets())) {
                written.push_back(entry.path().filename().string());
            }
        }
        if (c.file != nullptr) {
            EXPECT_THAT(written, ::testing::ElementsAre(c.file));
        } else {
            EXPECT_TRUE(written.empty());
            EXPECT_THAT(logText(), HasSubstr("[korvid:warn] Preset not saved under"));
        }
    }
}

TEST_F(ControlPanelTest, TheLensControlsShowOnlyWithoutAutomaticFocusReadAsANumber) {
    const auto depthOfField = controller->getDepthOfFieldEffect();
    ASSERT_NE(depthOfField, nullptr);
    auto& active = controller->getActiveEffects();
    // Added only when absent, so the effect is not listed twice.
    if (std::find(active.begin(), active.end(), depthOfField) == active.end()) {
        active.push_back(depthOfField);
    }
    // A reference into the effect's uniforms: assigning to it changes what the next frame reads.
    auto& automatic = depthOfField->getGlobalUniforms().at("uAutoLensControl").value;
    struct Case {
        UniformValue value;
        bool lensShown;
    };
    // The integer 1 counts as on and hides the lens controls like true. The vec2 is no number, so
    // it counts as off, shows them and accounts for the single warning expected below.
    const Case cases[] = {{true, false}, {false, true}, {std::int32_t{1}, false}, {glm::vec2(1.0f), true}};
    for (const Case& c : cases) {
        automatic = c.value;
        host().runFrame();
        // Shown in every case, which proves the section was drawn and the lens controls alone were
        // left out.
        EXPECT_THAT(window->shownText, HasSubstr("Far plane max blur"));
        EXPECT_EQ(window->shownText.find("Focal length") != std::string::npos, c.lensShown);
        EXPECT_EQ(window->shownText.find("f-Number") != std::string::npos, c.lensShown);
    }
    automatic = true;
    EXPECT_EQ(countOf(logText(), "uAutoLensControl is not a number"), 1);
    EXPECT_THAT(logText(), Not(HasSubstr("Exception in GUI")));
}

TEST_F(ControlPanelTest, EachControlWindowOfTheControllerDrawsItsContentWhereItIsPlaced) {
    asPlugin([this] { window.reset(); });
    struct Case {
        void (Korvid::*open)();
        const char* screenshot;
    };
    const Case cases[] = {
        {&Korvid::initEffectsControlWindow, "control-window-effects.png"},
        {&Korvid::initQuickPresetsConfigWindow, "control-window-quick-presets.png"},
        {&Korvid::initScreenshotOverlayControls, "control-window-screenshot-overlay.png"},
        {&Korvid::initControlPanelWindow, "control-window-test-panel.png"},
    };
    // Counts pixels whose first channel is below 100, with right and top exclusive. Rows run from
    // the bottom, 1280 pixels of four bytes each, so (60, 350) starts at byte (350 * 1280 + 60) *
    // 4 = 1792240.
    const auto darkPixels = [](int left, int bottom, int right, int top) {
        const auto pixels = host().readPixels();
        int dark = 0;
        for (int y = bottom; y < top; ++y) {
            for (int x = left; x < right; ++x) {
                dark += pixels[(static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4] < 100 ? 1 : 0;
            }
        }
        return dark;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        // Each opens over the one before, at the same place.
        asPlugin([&] { ((*controller).*c.open)(); });
        host().runFrame();
        EXPECT_TRUE(saveScreenshot(c.screenshot));
        // Text in the window's top half, the window's light background around it.
        EXPECT_GT(darkPixels(60, 350, 490, 590), 200);
    }
    EXPECT_THAT(logText(), Not(HasSubstr("Exception in GUI")));
}

} // namespace
} // namespace korvid::test
