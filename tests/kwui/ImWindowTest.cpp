/*
 * Drives an immediate-mode window inside the simulator host and checks its layout, input, fonts,
 * error handling and use of OpenGL state. A test usually sets the window's content to a lambda,
 * which runs inside the window's ImGui context and copies what it sees into the test's locals,
 * then runs frames and compares those locals or the pixels read back. Mouse and key events go in
 * either through the host, as the simulator would send them, or straight to the window's handlers.
 * Position checks rest on the default place, left 100 and top 980, with boxels counted upwards and
 * ImGui's y downwards.
 */
#include "ImWindowFixture.h"
#include "gfx/shader/Shader.h"

#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <stb_truetype.h>

#include <cfloat>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace korvid::test {
namespace {

using ::testing::HasSubstr;

constexpr int kBackground = 232; // 0.91 of 255

// Allows one step either way in each channel, because 0.91 of 255 is 232.05 and blending may round
// it differently.
bool isBackground(std::array<int, 3> pixel) {
    return std::abs(pixel[0] - kBackground) <= 1 && std::abs(pixel[1] - kBackground) <= 1 &&
           std::abs(pixel[2] - kBackground) <= 1;
}

TEST_F(ImWindowTest, FillsTheSimulatorWindowWithOneRoundedImguiWindowOnALightBackground) {
    ImVec2 displaySize, position, size;
    float frameRounding = 0, grabRounding = 0;
    // The window's position and size can only be asked for while ImGui is building it, so the
    // content carries them out by reference.
    window->content = [&] {
        displaySize = ImGui::GetIO().DisplaySize;
        position = ImGui::GetWindowPos();
        size = ImGui::GetWindowSize();
        frameRounding = ImGui::GetStyle().FrameRounding;
        grabRounding = ImGui::GetStyle().GrabRounding;
        ImGui::TextUnformatted("Depth of Field");
    };
    host().runFrame();
    EXPECT_EQ(displaySize.x, 450);
    EXPECT_EQ(displaySize.y, 500);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    EXPECT_EQ(size.x, 450);
    EXPECT_EQ(size.y, 500);
    EXPECT_EQ(frameRounding, 5);
    EXPECT_EQ(grabRounding, 5);

    host().screenshot(logs / "window.png");
    auto pixels = host().readPixels();
    // Boxel (300, 600) is ImGui's (200, 380), well below the single line of text.
    EXPECT_TRUE(isBackground(pixelAt(pixels, 300, 600)));
    EXPECT_TRUE(isBackground(pixelAt(pixels, 545, 485)));  // near the bottom-right corner
    EXPECT_FALSE(isBackground(pixelAt(pixels, 560, 600))); // right of the window
    EXPECT_FALSE(isBackground(pixelAt(pixels, 300, 470))); // below it
    // The text sits at the ImGui window's padding, below the top-left corner.
    EXPECT_GT(darkPixelsIn(pixels, 100, 940, 250, 980), 50);
    // From 80 to 480 below the window's top there is no text or frame, so not one dark pixel is
    // allowed.
    EXPECT_EQ(darkPixelsIn(pixels, 100, 500, 550, 900), 0);
}

TEST_F(ImWindowTest, MapsBoxelsToImguiSpaceWithNoMouseOutsideTheWindow) {
    ImVec2 mouse;
    window->content = [&] { mouse = ImGui::GetIO().MousePos; };
    host().runFrame();
    asPlugin([&] { window->onClick(100, 980, xplm_MouseDown); });
    host().runFrame();
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);

    struct Case {
        int x, y;
        float imguiX, imguiY;
    };
    // The edges count as inside: x 550 maps to 450, while 551 is already outside and gives ImGui's
    // mark for no mouse, -FLT_MAX. For the middle, 325 - 100 = 225 and 980 - 730 = 250.
    const Case cases[] = {
        {100, 980, 0, 0},
        {550, 480, 450, 500},
        {325, 730, 225, 250},
        {99, 700, -FLT_MAX, -FLT_MAX},
        {551, 700, -FLT_MAX, -FLT_MAX},
        {300, 981, -FLT_MAX, -FLT_MAX},
        {300, 479, -FLT_MAX, -FLT_MAX},
    };
    for (const Case& c : cases) {
        float x = 0, y = 0;
        window->translateToImguiSpace(c.x, c.y, x, y);
        EXPECT_EQ(x, c.imguiX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.imguiY) << c.x << "," << c.y;
    }
    // Moving the pointer to a place outside the window must also clear the position the earlier
    // click left in ImGui.
    asPlugin([&] { window->getCursor(20, 20); });
    host().runFrame();
    EXPECT_EQ(mouse.x, -FLT_MAX);
    EXPECT_EQ(mouse.y, -FLT_MAX);

    // A drag keeps its position past the window's edge, so a held control follows the pointer.
    asPlugin([&] {
        window->onClick(300, 700, xplm_MouseDown);
        window->onClick(600, 1000, xplm_MouseDrag);
    });
    host().runFrame();
    // 600 - 100 = 500 and 980 - 1000 = -20, both outside the 450 by 500 window and deliberately
    // not clamped.
    EXPECT_EQ(mouse.x, 500);
    EXPECT_EQ(mouse.y, -20);
    asPlugin([&] { window->onClick(600, 1000, xplm_MouseUp); });
    host().runFrame();
    // With the button up, the same point outside the window counts as no mouse again.
    EXPECT_EQ(mouse.x, -FLT_MAX);

    int boxelX = 0, boxelY = 0;
    window->translateImguiToBoxel(10.7f, 20.9f, boxelX, boxelY);
    // Both results lose their fraction: 100 + 10.7 gives 110, and 980 - 20.9 = 959.1 gives 959.
    EXPECT_EQ(boxelX, 110);
    EXPECT_EQ(boxelY, 959);
}

TEST_F(ImWindowTest, APressAndReleaseBetweenTwoFramesIsStillAClick) {
    int presses = 0;
    ImVec2 min, max;
    window->content = [&] {
        presses += ImGui::Button("Press") ? 1 : 0;
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
    };
    // The first frame lays the button out; without it there is no rectangle to tap.
    host().runFrame();
    tap(centreOf(min, max));
    // An ImGui button fires on release, so press and release have to reach it in separate frames
    // although both arrived before the first of these. The extra frame would show a click counted
    // twice.
    host().runFrames(3);
    EXPECT_EQ(presses, 1);
}

TEST_F(ImWindowTest, TheWheelScrollsTheWindow) {
    float scroll = 0;
    window->content = [&] {
        // Sixty rows at a font size of 18 need at least 1080 pixels, more than the window's 500,
        // so there is something to scroll.
        for (int row = 0; row < 60; ++row) {
            ImGui::Text("Row %d", row);
        }
        scroll = ImGui::GetScrollY();
    };
    host().runFrame();
    asPlugin([&] { window->onMouseWheel(300, 700, 0, -2); });
    host().runFrames(2);
    EXPECT_GT(scroll, 0);
}

TEST_F(ImWindowTest, AContentThatThrowsIsLoggedAndTheNextFrameDrawsNormally) {
    struct Case {
        std::function<void()> raise;
        const char* logged;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); }, "ImWindow: Exception in GUI: boom"},
        {[] { throw 42; }, "ImWindow: Exception in GUI: unknown exception"},
    };
    for (const Case& c : cases) {
        bool raise = true;
        float frameRounding = 0;
        // Refers to locals of this loop pass, so frames may only run with it until the pass ends.
        window->content = [&] {
            frameRounding = ImGui::GetStyle().FrameRounding;
            if (!raise) {
                ImGui::TextUnformatted("fine");
                return;
            }
            // Cleared before the throw, so the first frame fails and the second takes the normal
            // path.
            raise = false;
            // Half-built content: a child window, a style value, an id and a tooltip left open.
            ImGui::BeginChild("child", ImVec2(200, 200), true);
            // If this value outlived the exception, the next frame would read a rounding of 0 at
            // its start instead of the window's 5.
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
            ImGui::PushID("scope");
            ImGui::BeginTooltip();
            c.raise();
        };
        const int before = window->builds;
        host().runFrames(2);
        // The count goes up before the content runs, so the frame that throws is included: one
        // failed build and one good one.
        EXPECT_EQ(window->builds, before + 2);
        EXPECT_EQ(frameRounding, 5);
        EXPECT_THAT(logText(), HasSubstr(c.logged));
        EXPECT_TRUE(isBackground(pixelAt(host().readPixels(), 300, 600)));
    }
}

TEST_F(ImWindowTest, AMissingSimulatorFontFallsBackToTheBuiltInFont) {
    const auto font = host().root() / "Resources/fonts/Roboto-Regular.ttf";
    const auto aside = host().root() / "Roboto-Regular.ttf.aside";
    // Moved aside only while the window is constructed, and put back before the first frame so
    // that the suite's other tests find it. The fallback size seen later shows that the font is
    // chosen during construction.
    std::filesystem::rename(font, aside);
    window.reset();
    window = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
    std::filesystem::rename(aside, font);
    float fontSize = 0;
    window->content = [&] {
        fontSize = ImGui::GetFontSize();
        ImGui::TextUnformatted("Depth of Field");
    };
    host().runFrame();
    EXPECT_EQ(fontSize, 13); // the built-in font; the simulator's is loaded at 18
    EXPECT_GT(darkPixelsIn(host().readPixels(), 100, 940, 250, 980), 30);
    EXPECT_THAT(logText(), HasSubstr("Roboto-Regular.ttf not found, using ImGui's built-in font"));
}

// The text set as wide as the font's own advances at 18 pixels make it, read here by stb_truetype:
// whole-pixel advances would set it wider and cut the labels beside the controls short.
TEST_F(ImWindowTest, LoadsTheSimulatorFontAtEighteenPixelsWithItsOwnAdvances) {
    constexpr const char* text = "Active Effects - Drag to Reorder - Bottom is Last";
    float fontSize = 0;
    float width = 0;
    window->content = [&] {
        fontSize = ImGui::GetFontSize();
        width = ImGui::CalcTextSize(text).x;
    };
    host().runFrame();
    EXPECT_EQ(fontSize, 18);

    std::ifstream in(host().root() / "Resources/fonts/Roboto-Regular.ttf", std::ios::binary);
    // stb_truetype keeps a pointer into these bytes, so they must live as long as info is used.
    const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info{};
    ASSERT_NE(stbtt_InitFont(&info, font.data(), 0), 0);
    const float scale = stbtt_ScaleForPixelHeight(&info, 18.0f);
    float expected = 0;
    // The text is plain ASCII, so each char is one code point. Only advances are added up, without
    // kerning.
    for (const char* c = text; *c != '\0'; ++c) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, *c, &advance, &bearing);
        expected += static_cast<float>(advance) * scale;
    }
    EXPECT_NEAR(width, expected, 1.0f); // ImGui rounds a text's width up to a whole pixel
}

TEST_F(ImWindowTest, WindowsKeepTheirOwnContexts) {
    auto second = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
    ImGuiContext* firstContext = nullptr;
    ImGuiContext* secondContext = nullptr;
    window->content = [&] { firstContext = ImGui::GetCurrentContext(); };
    second->content = [&] { secondContext = ImGui::GetCurrentContext(); };
    host().runFrame();
    asPlugin([&] { window->onKey('a', xplm_DownFlag, 'A', false); });
    EXPECT_NE(firstContext, nullptr);
    EXPECT_NE(secondContext, nullptr);
    EXPECT_NE(firstContext, secondContext);
    const ImGuiContext* afterKey = firstContext;
    // Cleared so that only a build run by the key call itself can set it again, as no frame runs
    // before the check. It must then be the first window's context, not the second's.
    firstContext = nullptr;
    asPlugin([&] { window->onKey('a', xplm_DownFlag, 'A', false); });
    EXPECT_EQ(firstContext, afterKey);
}

// Typing into an ImGui text input: focus follows ImGui's wish, keys arrive as key states and as
// characters.
class ImWindowKeyboardTest : public ImWindowTest {
protected:
    void SetUp() override {
        ImWindowTest::SetUp();
        window->content = [this] {
            // ImGui returns true only in the build that sees Enter, so the result is accumulated
            // or a later build would wipe it out.
            enterPressed |= ImGui::InputText("##text", text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue);
            inputMin = ImGui::GetItemRectMin();
            inputMax = ImGui::GetItemRectMax();
            const ImGuiIO& io = ImGui::GetIO();
            // The index is the virtual key, which these tests pass as a capital letter: 'C' is
            // 0x43 and 'B' is 0x42.
            controlCDown = io.KeysDown[0x43];
            bDown = io.KeysDown[0x42];
            shift = io.KeyShift;
        };
        host().runFrame();
        // Clicks the middle of the input, using the rectangle from the frame before, so each test
        // starts with the input active.
        tap(centreOf(inputMin, inputMax));
        host().runFrames(2);
    }
    // Asks the simulator, not ImGui, who owns the keyboard.
    bool hasFocus() const { return XPLMHasKeyboardFocus(window->getXWindow()) != 0; }

    char text[64] = {};
    bool enterPressed = false;
    bool controlCDown = false;
    bool bDown = false;
    bool shift = false;
    ImVec2 inputMin, inputMax;
};

TEST_F(ImWindowKeyboardTest, ATextInputTakesTheKeyboardAndTypedKeysTakeEffectAtOnce) {
    ASSERT_TRUE(hasFocus());
    host().key('k', xplm_DownFlag, 'K');
    // No frame runs between key and check, so the key handler has to build the window itself for
    // the character to arrive.
    EXPECT_STREQ(text, "k");
    // The virtual key is 'K' as before; the upper case comes from the character in the first
    // argument.
    host().key('K', xplm_DownFlag | xplm_ShiftFlag, 'K');
    EXPECT_STREQ(text, "kK");
    host().key('c', xplm_DownFlag | xplm_ControlFlag, 'C');
    EXPECT_TRUE(controlCDown);
    EXPECT_STREQ(text, "kK"); // a control key is a key state, not a character
    host().key('c', xplm_UpFlag | xplm_ControlFlag, 'C');
    EXPECT_FALSE(controlCDown);
    // Alt works like control here: the key adds no character.
    host().key('x', xplm_DownFlag | xplm_OptionAltFlag, 'X');
    EXPECT_STREQ(text, "kK");
}

TEST_F(ImWindowKeyboardTest, TheSimulatorsEnterKeyIsImguisEnterAndItsReturnKeyIsNot) {
    host().key('\r', xplm_DownFlag, 0x0D);
    host().key('\r', xplm_UpFlag, 0x0D);
    EXPECT_FALSE(enterPressed);
    // The character is '\r' in both cases, so the virtual key alone decides. 0xBB is 187, beyond a
    // signed char, hence the cast.
    host().key('\r', xplm_DownFlag, static_cast<char>(0xBB));
    EXPECT_TRUE(enterPressed);
}

TEST_F(ImWindowKeyboardTest, ClickingElsewhereGivesTheKeyboardBackWithNoKeyLeftDown) {
    ASSERT_TRUE(hasFocus());
    // No release is ever sent for this key, so only the loss of focus can clear it and the shift
    // state below.
    host().key('B', xplm_DownFlag | xplm_ShiftFlag, 'B');
    EXPECT_TRUE(bDown);
    EXPECT_TRUE(shift);
    tap({300, 600});
    // ImGui reports the end of the text input a frame after the click has ended it.
    host().runFrames(4);
    EXPECT_FALSE(hasFocus());
    EXPECT_FALSE(bDown);
    EXPECT_FALSE(shift);
    // Calls the handler directly, since the simulator sends no keys to a window without focus.
    asPlugin([&] { window->onKey('z', xplm_DownFlag, 'Z', false); });
    EXPECT_STREQ(text, "B"); // without ImGui's wish for the keyboard no key reaches it
}

TEST_F(ImWindowKeyboardTest, AKeyWhileLosingFocusIsIgnored) {
    const int before = window->builds;
    asPlugin([&] { window->onKey('q', xplm_DownFlag, 'Q', true); });
    // An ordinary key builds the window at once; an unchanged count shows that this one returned
    // before that.
    EXPECT_EQ(window->builds, before);
    EXPECT_STREQ(text, "");
}

// A window that only runs code in the window phase, before or after the immediate-mode window.
class PhaseWindow : public kwui::FloatingWindow {
public:
    explicit PhaseWindow(std::function<void()> draw)
        : FloatingWindow(10, 10, xplm_WindowDecorationNone), draw(std::move(draw)) {}
    // Calls the function unchecked, so a PhaseWindow must be given a non-empty one.
    void onDraw() override { draw(); }
    std::function<void()> draw;
};

TEST_F(ImWindowTest, DrawsWithClientArraysWhateverIsBoundAndGivesTheBindingsBack) {
    // A program that paints everything magenta shows whether ImGui is drawn through it.
    gfx::shader::Shader magenta("magenta", "#version 120\nvoid main() { gl_Position = ftransform(); }\n",
                                "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n", {});
    ASSERT_TRUE(magenta.isValid());
    GLuint vertexArray = 0, buffers[2] = {};
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(2, buffers);
    glBindVertexArray(vertexArray);
    // The element buffer binding belongs to the vertex array, so it has to be made while that
    // array is bound. The array buffer binding below is global, which is why the binder sets it
    // again in each frame.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glBindVertexArray(0);

    // The three windows are created in the order they have to draw: binder, ImGui window, checker.
    // The fixture's window would come before the binder, so it is replaced.
    window.reset();
    auto binder = asPlugin([&] {
        return std::make_unique<PhaseWindow>([&] {
            glUseProgram(magenta.getId());
            glBindVertexArray(vertexArray);
            // While a buffer is bound, OpenGL takes vertex pointers as offsets into it, so client
            // arrays only work if the window unbinds this one first.
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBlendFunc(GL_ONE, GL_ZERO);
        });
    });
    window = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
    window->content = [] { ImGui::TextUnformatted("Depth of Field"); };
    GLint program = 0, boundArray = 0, arrayBuffer = 0, elementBuffer = 0, blendSource = 0, blendDestination = 0;
    // Starts as true so that the final check for false also proves the checker ran.
    GLboolean scissor = GL_TRUE;
    auto checker = asPlugin([&] {
        return std::make_unique<PhaseWindow>([&] {
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
            // Reads the binding of the current vertex array, so buffers[1] comes back only if that
            // array was restored as well.
            glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
            glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
            glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
            scissor = glIsEnabled(GL_SCISSOR_TEST);
            // Leaves nothing of the test bound for the rest of the simulator's frame, and only
            // after all the queries.
            glUseProgram(0);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        });
    });
    host().runFrame();
    auto pixels = host().readPixels();
    EXPECT_TRUE(isBackground(pixelAt(pixels, 300, 600)));
    // Magenta has a red value of 255, which does not count as dark, so text drawn through the
    // test's program would fail here.
    EXPECT_GT(darkPixelsIn(pixels, 100, 940, 250, 980), 50);
    EXPECT_EQ(static_cast<GLuint>(program), magenta.getId());
    EXPECT_EQ(static_cast<GLuint>(boundArray), vertexArray);
    EXPECT_EQ(static_cast<GLuint>(arrayBuffer), buffers[0]);
    EXPECT_EQ(static_cast<GLuint>(elementBuffer), buffers[1]);
    EXPECT_EQ(blendSource, GL_ONE);
    EXPECT_EQ(blendDestination, GL_ZERO);
    EXPECT_EQ(scissor, GL_FALSE);

    // Both windows use the objects and locals of this test, so they go before the buffers and the
    // vertex array are deleted.
    checker.reset();
    binder.reset();
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
}

// The simulator may leave any texture unit active, with its own textures bound on each: the window
// uploads its font and draws on unit 0, so its picture is the same either way.
TEST_F(ImWindowTest, DrawsTheSamePictureWhicheverTextureUnitIsActiveOnEntry) {
    constexpr int kUnits = 4;
    std::array<GLuint, kUnits> simulatorTextures{};
    glGenTextures(kUnits, simulatorTextures.data());
    constexpr std::array<std::uint8_t, 4> magentaTexel = {255, 0, 255, 255};
    GLenum activeUnit = GL_TEXTURE0;
    // Reads activeUnit by reference, so pictureWith changes what the binder leaves behind in later
    // frames. The texels are uploaded anew on each call, so nothing written into these textures
    // carries over to the next picture.
    const auto leaveSimulatorTextures = [&] {
        for (int unit = 0; unit < kUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, simulatorTextures[static_cast<std::size_t>(unit)]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magentaTexel.data());
        }
        glActiveTexture(activeUnit);
    };
    window.reset();
    auto binder = asPlugin([&] { return std::make_unique<PhaseWindow>(leaveSimulatorTextures); });
    const auto pictureWith = [&](GLenum unit) {
        activeUnit = unit;
        // Sets the state before construction too, because the binder only covers what happens
        // while drawing.
        leaveSimulatorTextures();
        window = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
        window->content = [] { ImGui::TextUnformatted("Depth of Field"); };
        host().runFrame();
        host().runFrame();
        window.reset();
        // Gives the readback and the next run the same starting unit.
        glActiveTexture(GL_TEXTURE0);
        return host().readPixels();
    };
    const auto withUnit0 = pictureWith(GL_TEXTURE0);
    const auto withUnit2 = pictureWith(GL_TEXTURE2);
    // Guards against two pictures that match only because neither shows any text.
    EXPECT_GT(darkPixelsIn(withUnit0, 100, 940, 250, 980), 50);
    EXPECT_TRUE(isBackground(pixelAt(withUnit2, 300, 600)));
    EXPECT_TRUE(withUnit0 == withUnit2);

    // The binder binds these textures whenever it draws, so it goes before they are deleted.
    binder.reset();
    glDeleteTextures(kUnits, simulatorTextures.data());
}

} // namespace
} // namespace korvid::test
