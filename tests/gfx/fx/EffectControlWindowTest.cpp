/*
 * Opens an effect's control window from the plug-in menu of a simulated host, clicks its ImGui
 * controls with the mouse and checks the pixels of the next frame. WatchedSepia notes where its
 * controls lie each time its UI is built, and ControlLayout turns those notes into positions to
 * click. A frame therefore has to run between choosing the menu item and the first click. The
 * plug-in's objects are made and destroyed inside asPlugin.
 */
#include "fixtures/EffectInMenu.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <array>
#include <memory>

namespace korvid::test {
namespace {

// The control window sits with its top-left boxel at (550, 600); ImGui's origin is that corner.
constexpr int kWindowLeft = 550;
constexpr int kWindowTop = 600;

// Where the effect's controls are laid out, taken from the window's ImGui frame. Headers and
// controls are one frame high; rows count from the first.
struct ControlLayout {
    ImVec2 start;
    float rowHeight = 0;
    float frameHeight = 0;
    float fontSize = 0;
    float itemWidth = 0;
    ImVec2 lastItemMin, lastItemMax;

    // ImGui counts y downwards and boxels count it upwards, so y is subtracted from the top edge.
    // With start at (8, 8), the point (10, 20) lands on boxel (568, 572).
    std::array<int, 2> boxelOf(float x, float y) const {
        return {kWindowLeft + static_cast<int>(start.x + x), kWindowTop - static_cast<int>(start.y + y)};
    }
    // Aims at the middle of the row's height; the fraction runs along the width of the control,
    // without its label.
    std::array<int, 2> inRow(int row, float fractionOfWidth) const {
        return boxelOf(fractionOfWidth * itemWidth, static_cast<float>(row) * rowHeight + frameHeight / 2);
    }
    // The last thing drawn, `rowsUp` unframed rows (tree nodes) higher.
    std::array<int, 2> lastItem(int rowsUp = 0) const {
        // rowHeight - frameHeight is the spacing between rows, and an unframed row is one font
        // size high. With a frame of 19, a row of 23 and a font of 13, each step up is 17.
        const float y =
            (lastItemMin.y + lastItemMax.y) / 2 - static_cast<float>(rowsUp) * (rowHeight - frameHeight + fontSize);
        // Two font sizes in from the left edge, so that the click lands on the item itself.
        return {kWindowLeft + static_cast<int>(lastItemMin.x + 2 * fontSize), kWindowTop - static_cast<int>(y)};
    }
};

constexpr const char* brokenFragment = "#version 460\nout vec4 oFragment;\nvoid main() { oFragment = nope; }\n";

class WatchedSepia : public gfx::fx::Sepia {
public:
    explicit WatchedSepia(bool broken) {
        if (broken) {
            windowPasses.front().shader =
                std::make_shared<gfx::shader::Shader>("broken", korvid::glsl::gfx::fx::shaders::color_effect_vert,
                                                      brokenFragment, gfx::shader::UniformList{});
        }
    }
    void buildDebugUI() override {
        // Read before Sepia builds its controls, while the cursor still stands where the first one
        // will go.
        layout.start = ImGui::GetCursorPos();
        layout.rowHeight = ImGui::GetFrameHeightWithSpacing();
        layout.frameHeight = ImGui::GetFrameHeight();
        layout.fontSize = ImGui::GetFontSize();
        layout.itemWidth = ImGui::CalcItemWidth();
        ++builds;
        Sepia::buildDebugUI();
        // Item rectangles are in screen coordinates and the cursor position is relative to the
        // window, so the window's origin is taken off to give both the same zero point.
        const ImVec2 origin = ImGui::GetWindowPos();
        layout.lastItemMin = ImVec2(ImGui::GetItemRectMin().x - origin.x, ImGui::GetItemRectMin().y - origin.y);
        layout.lastItemMax = ImVec2(ImGui::GetItemRectMax().x - origin.x, ImGui::GetItemRectMax().y - origin.y);
    }
    ControlLayout layout;
    // Goes up once per UI build, which tells whether the window was really drawn.
    int builds = 0;
};

// The expected colour, tinted channel by channel. White's green becomes 0.3294 * 2.55 = 0.84, and
// at intensity 0.75 the blend gives 0.88.
glm::vec3 sepia(const glm::vec3& colour, float intensity) {
    const glm::vec3 tinted = colour * glm::vec3(0.4235f, 0.3294f, 0.2509f) * 2.55f;
    return colour + (tinted - colour) * intensity;
}

// The simulator with the plug-in's menu, one Sepia effect that a stand-in for the effect chain
// runs every window phase, and its item in the "Advanced" sub-menu.
class EffectControlWindowTest : public SimhostFixture {
public:
    explicit EffectControlWindowTest(bool brokenPass = false, bool inRun = false)
        : brokenPass(brokenPass), inRun(inRun) {}

protected:
    // The host starts once per suite. Its width must stay 1920, because the pixel offsets below
    // use that number as the row length.
    static void SetUpTestSuite() {
        startHost("effect-control-window", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
        });
    }

    void SetUp() override {
        logs = freshFolder("effect-control-window-logs");
        logger::init(logs);
        menu = asPlugin([this] {
            // A saturation that changes nothing puts the sepia at the end of a run of two.
            std::vector<std::shared_ptr<gfx::fx::Effect>> before;
            if (inRun) {
                before.push_back(std::make_shared<gfx::fx::Saturation>());
            }
            // The flags are read here, so a derived fixture has to pass them through its
            // constructor.
            return std::make_unique<EffectInMenu<WatchedSepia>>(std::make_shared<WatchedSepia>(brokenPass),
                                                                std::move(before));
        });
    }
    void TearDown() override {
        // The menu goes first, while the logger is still running.
        asPlugin([this] { menu.reset(); });
        logger::teardown();
    }

    static bool chooseItem() { return host().chooseMenu("Korvid > Advanced > Sepia"); }
    static std::size_t windowCount() { return host().windows.describe().size(); }

    // Four bytes per pixel, row after row: (1500, 300) starts at byte (300 * 1920 + 1500) * 4 =
    // 2310000.
    glm::vec3 colourAt(int x, int y) const {
        const auto pixels = host().readPixels();
        const std::size_t at = (static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)) * 4;
        return glm::vec3(pixels[at], pixels[at + 1], pixels[at + 2]) / 255.0f;
    }

    // Press and release each get their own frame, so the UI is built once with the button down and
    // once with it up. That also refreshes the layout for the next click.
    void click(std::array<int, 2> at) {
        host().mouse(xplm_MouseDown, at[0], at[1]);
        host().runFrame();
        host().mouse(xplm_MouseUp, at[0], at[1]);
        host().runFrame();
    }

    // Row 0 is the "Global Uniforms" header, row 1 the slider of uIntensity (0 to 1).
    void expectASliderClickChangesTheNextFrame(const char* screenshot) {
        // Right of the control window, away from its pixels.
        constexpr int x = 1500, y = 300;
        host().runFrame();
        // Taken before the slider moves, as the starting colour for the expected result.
        const glm::vec3 scene = colourAt(x, y);
        ASSERT_TRUE(chooseItem());
        host().runFrame();
        click(menu->effect->layout.inRow(1, 0.75f));
        const float intensity = std::get<float>(menu->effect->getGlobalUniforms().at("uIntensity").value);
        // The click is cut to whole boxels, so the slider only comes near 0.75. The expected
        // colour is worked out from the value it really took.
        EXPECT_NEAR(intensity, 0.75f, 0.02f);
        saveScreenshot(screenshot);
        const glm::vec3 expected = sepia(scene, intensity);
        const glm::vec3 shown = colourAt(x, y);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(shown[channel] * 255, expected[channel] * 255, 1.5f) << "channel " << channel;
        }
    }

    bool brokenPass;
    bool inRun;
    std::filesystem::path logs;
    std::unique_ptr<EffectInMenu<WatchedSepia>> menu;
};

TEST_F(EffectControlWindowTest, TheItemOpensOneWindowAndShowsItAgainAfterItWasClosed) {
    EXPECT_EQ(windowCount(), 0u);
    ASSERT_TRUE(chooseItem());
    ASSERT_EQ(windowCount(), 1u);
    EXPECT_EQ(host().windows.describe()[0]["title"], "Sepia");
    host().runFrame();
    EXPECT_EQ(menu->effect->builds, 1);
    // The close box hides the window.
    host().windows.drawingOrder().front()->visible = false;
    host().runFrame();
    // A hidden window is not built, so the count stands still.
    EXPECT_EQ(menu->effect->builds, 1);
    ASSERT_TRUE(chooseItem());
    EXPECT_EQ(windowCount(), 1u);
    EXPECT_EQ(host().windows.describe()[0]["visible"], true);
}

TEST_F(EffectControlWindowTest, TheItemOutlivesTheEffectWithoutKeepingIt) {
    ASSERT_TRUE(chooseItem());
    // A weak pointer shows whether the menu item or the window still holds the effect once its
    // owner lets go.
    std::weak_ptr<WatchedSepia> watched = menu->effect;
    asPlugin([&] { menu->effect.reset(); });
    EXPECT_TRUE(watched.expired());
    // The window goes with its effect; the item can still be chosen but opens nothing.
    EXPECT_EQ(windowCount(), 0u);
    EXPECT_TRUE(chooseItem());
    EXPECT_EQ(windowCount(), 0u);
}

TEST_F(EffectControlWindowTest, ClickingAGlobalUniformsSliderChangesTheNextFrame) {
    expectASliderClickChangesTheNextFrame("effect-control-window-sepia.png");
}

// TEST_F makes fixtures without arguments, so this variant needs its own class to pass the flag.
class InARunControlWindowTest : public EffectControlWindowTest {
public:
    InARunControlWindowTest() : EffectControlWindowTest(false, true) {}
};

TEST_F(InARunControlWindowTest, ClickingASliderOfAnEffectDrawnInsideARunChangesTheNextFrame) {
    expectASliderClickChangesTheNextFrame("effect-control-window-sepia-in-run.png");
}

class BrokenPassControlWindowTest : public EffectControlWindowTest {
public:
    BrokenPassControlWindowTest() : EffectControlWindowTest(true) {}
};

TEST_F(BrokenPassControlWindowTest, ShowsTheBrokenPassInRedInPlaceOfItsCheckbox) {
    ASSERT_TRUE(chooseItem());
    host().runFrame();
    // The closed "Window Passes" header comes last; open, its two tree nodes do.
    click(menu->effect->layout.lastItem());
    click(menu->effect->layout.lastItem(1));
    // The pass's row lies between its tree node and "Pass variables", the last row.
    const int row = menu->effect->layout.lastItem(1)[1];
    const int halfRow = static_cast<int>(menu->effect->layout.fontSize / 2);
    const auto pixels = host().readPixels();
    int red = 0;
    for (int py = row - halfRow; py < row + halfRow; ++py) {
        for (int px = kWindowLeft; px < kWindowLeft + 450; ++px) {
            const std::size_t at = (static_cast<std::size_t>(py) * 1920 + static_cast<std::size_t>(px)) * 4;
            // Counts strongly red pixels in a band one font size high and 450 pixels wide,
            // starting at the window's left edge.
            red += pixels[at] > 200 && pixels[at + 1] < 60 && pixels[at + 2] < 60 ? 1 : 0;
        }
    }
    saveScreenshot("effect-control-window-broken-pass.png");
    EXPECT_GT(red, 20);
}

} // namespace
} // namespace korvid::test
