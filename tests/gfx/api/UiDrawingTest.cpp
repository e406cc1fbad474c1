/*
 * Draws UI primitives through the function table into a framebuffer of 200 by 100 pixels and reads
 * the result back. A call whose first argument is true waits in the queue for flushUiCommands,
 * while false draws at once. The fixture builds a new UiScene for each test. Tests compare single
 * pixels, whole images or the bounding box of the ink, with the origin at the bottom left.
 */
#include "fixtures/GlTest.h"
#include "fixtures/UiDrawingStack.h"

#include "gfx/GLFont.h"
#include "gfx/api/Functions.h"
#include "gfx/api/UiDrawing.h"
#include "gfx/shader/FontRenderer.h"
#include "gfx/shader/GrayscaleTextureQuad.h"
#include "gfx/shader/OverridableTextureQuad.h"
#include "gfx/shader/ScreenSpaceLine.h"
#include "gfx/shader/UiPrograms.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each scene constructs its UI font on this file, and some text tests open the second one as well,
// so both must be installed at these paths.
constexpr const char* robotoPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
constexpr const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

constexpr int width = 200;
constexpr int height = 100;
constexpr glm::vec4 red{1, 0, 0, 1};
constexpr glm::vec4 green{0, 1, 0, 1};
constexpr glm::vec4 blue{0, 0, 1, 1};
constexpr glm::vec4 white{1, 1, 1, 1};

using Pixel = std::array<std::uint8_t, 4>;

struct UiScene : korvid::test::UiDrawingStack {
    UiScene() : UiDrawingStack(width, height, std::make_shared<GLFont>(robotoPath)) {
        // The near plane in OpenGL's default clip range, where depth runs from -1 to 1.
        frame.ndcNearClip = -1.0f;
        clear();
    }

    void clear() const {
        // glClear acts on the bound framebuffer, so it is bound first, and it stays bound for the
        // draws that follow. Clearing to transparent black lets a test tell an untouched pixel
        // from an opaque one.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<std::uint8_t> image() const { return korvid::test::readPixels(framebuffer, 0, 0, width, height); }
    Pixel pixel(int x, int y) const {
        auto pixels = korvid::test::readPixels(framebuffer, x, y, 1, 1);
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    void rect(bool queued, std::uint64_t layer, glm::vec4 area, glm::vec4 color) {
        // The area is x, y, width and height, not two corners: {150, 0, 50, 100} spans x from 150
        // to 200. The two triangles share the diagonal between corners 0 and 2.
        const float x0 = area.x, y0 = area.y, x1 = area.x + area.z, y1 = area.y + area.w;
        table.drawColoredTris(queued, layer, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 1, 2, 0, 2, 3}, color);
    }
    // The text drawn alone, as an image.
    std::vector<std::uint8_t> textImage(const std::string& text, int pixelSize, const std::shared_ptr<GLFont>& font,
                                        glm::vec2 position = {10, 30}) {
        // Clearing first leaves nothing but this text in the image, so two results can be compared
        // byte for byte.
        clear();
        table.drawText(false, 0, text, pixelSize, position, white, font);
        return image();
    }
};

class UiDrawingTest : public korvid::test::GlTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the scene's constructor already issues GL calls;
        // holding the scene in an optional delays its construction to this point.
        GlTest::SetUp();
        scene.emplace();
    }
    void TearDown() override { scene.reset(); }

    std::optional<UiScene> scene;
};

// Truncates instead of rounding. That is exact for components of 0 and 1, but 0.5 would give 127
// where the framebuffer may hold 128, so compare such colours with a tolerance.
Pixel rgba(glm::vec4 color) {
    return {static_cast<std::uint8_t>(color.r * 255), static_cast<std::uint8_t>(color.g * 255),
            static_cast<std::uint8_t>(color.b * 255), static_cast<std::uint8_t>(color.a * 255)};
}

TEST_F(UiDrawingTest, LayersStackAscendingAndALayersLinesLieOverItsTriangles) {
    auto& api = scene->table;
    api.clearUiCommands();
    scene->rect(true, 7, {150, 0, 50, 100}, red);
    // Pixel centres lie at half coordinates, so y = 50.5 runs through the middle of pixel row 50.
    api.drawLine(true, 2, {0, 50.5f}, {200, 50.5f}, green);
    scene->rect(true, 2, {0, 0, 200, 100}, blue);
    // Converted to unsigned, -1 is the largest layer number, so the circle goes on top of layer 7.
    api.drawCircle(true, std::uint64_t(-1), {175, 80}, 5, white);
    api.flushUiCommands();

    // The line was queued before the blue rectangle of its own layer and still lies over it. At
    // (175, 50) the red of layer 7 hides both.
    EXPECT_EQ(scene->pixel(50, 50), rgba(green));
    EXPECT_EQ(scene->pixel(50, 20), rgba(blue));
    EXPECT_EQ(scene->pixel(175, 20), rgba(red));
    EXPECT_EQ(scene->pixel(175, 50), rgba(red));
    EXPECT_EQ(scene->pixel(175, 80), rgba(white));
}

TEST_F(UiDrawingTest, ImmediateDrawingHappensAtOnceAndAFlushDrawsItsQueueOnlyOnce) {
    auto& api = scene->table;
    api.clearUiCommands();
    scene->rect(true, 0, {0, 0, 200, 100}, red);
    // The layer number gives an immediate draw no precedence: it lands now, and the flush later
    // paints the queued layer 0 over it.
    scene->rect(false, 99, {0, 0, 100, 100}, green);
    EXPECT_EQ(scene->pixel(50, 50), rgba(green));
    EXPECT_EQ(scene->pixel(150, 50), (Pixel{0, 0, 0, 0}));

    api.flushUiCommands();
    EXPECT_EQ(scene->pixel(50, 50), rgba(red));

    // With the picture wiped, anything the first flush had left in the queue would show up again
    // here.
    scene->clear();
    api.flushUiCommands();
    EXPECT_EQ(scene->pixel(50, 50), (Pixel{0, 0, 0, 0}));
}

TEST_F(UiDrawingTest, EachTriangleCommandsIndicesLandOnItsOwnVertices) {
    auto& api = scene->table;
    api.clearUiCommands();
    api.drawColoredTris(true, 1, {{0, 0}, {60, 0}, {0, 60}}, {0, 1, 2}, red);
    // Both commands number their vertices from 0. When they are drawn as one batch, these indices
    // must be shifted by the three vertices before them; otherwise they would name the red
    // triangle's corners and (190, 90) would stay empty.
    api.drawColoredTris(true, 1, {{200, 100}, {140, 100}, {200, 40}}, {0, 1, 2}, blue);
    api.flushUiCommands();
    EXPECT_EQ(scene->pixel(10, 10), rgba(red));
    EXPECT_EQ(scene->pixel(190, 90), rgba(blue));
    EXPECT_EQ(scene->pixel(100, 50), (Pixel{0, 0, 0, 0}));
}

TEST_F(UiDrawingTest, DiscIsSolidToItsRadiusAndFadesOverOnePixel) {
    scene->table.drawCircle(false, 0, {100, 50}, 10, white);
    EXPECT_EQ(scene->pixel(100, 50)[0], 255);
    // This pixel's centre is about 8.5 from the middle, well inside the radius of 10.
    EXPECT_EQ(scene->pixel(108, 50)[0], 255);
    // The pixel centre at 110.5 lies 10.5 from the centre.
    auto fading = scene->pixel(110, 50)[0];
    // The bounds are wide because only a partial coverage is required here, not an exact fade
    // curve.
    EXPECT_GT(fading, 40);
    EXPECT_LT(fading, 220);
    // At a distance of 12.5 the fade is over, and the same holds upwards at (100, 62).
    EXPECT_EQ(scene->pixel(112, 50)[0], 0);
    EXPECT_EQ(scene->pixel(100, 62)[0], 0);
}

// A 2x2 texture: bottom-left, bottom-right, top-left, top-right.
GLuint quadrantTexture(const std::array<Pixel, 4>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Nearest filtering keeps each quadrant one flat colour, so corner pixels compare exactly. The
    // default minification filter needs mipmaps, and without them this texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The caller owns the texture and has to delete it.
    return texture;
}

TEST_F(UiDrawingTest, TexturedRectangleCoversTheWindowUprightInEachMode) {
    const std::array<Pixel, 4> texels{Pixel{255, 0, 0, 255}, Pixel{0, 255, 0, 255}, Pixel{0, 0, 255, 255},
                                      Pixel{255, 255, 255, 255}};
    GLuint texture = quadrantTexture(texels);
    const glm::vec4 window{0, 0, width, height};
    auto& api = scene->table;

    // A colour with alpha 0 leaves the texture's own colours in place.
    api.drawTexturedRect(false, 0, window, texture, false, {0, 0, 0, 0});
    EXPECT_EQ(scene->pixel(0, 0), texels[0]);
    EXPECT_EQ(scene->pixel(199, 0), texels[1]);
    EXPECT_EQ(scene->pixel(0, 99), texels[2]);
    EXPECT_EQ(scene->pixel(199, 99), texels[3]);

    scene->clear();
    api.drawTexturedRect(false, 0, window, texture, false, {0, 1, 0, 0.5f});
    // The texel here is pure red, so a red of 0 shows that the given colour replaces the
    // texture's. Half of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance
    // below.
    EXPECT_EQ(scene->pixel(0, 0)[0], 0);
    EXPECT_NEAR(scene->pixel(0, 0)[1], 128, 1);

    // Grayscale: the red channel is the colour's coverage.
    scene->clear();
    api.drawTexturedRect(false, 0, window, texture, true, green);
    // The red and the white texel both have a red of 255 and give full green. The bottom-right
    // texel is opaque but its red is 0, so it draws nothing.
    EXPECT_EQ(scene->pixel(0, 0), rgba(green));
    EXPECT_EQ(scene->pixel(199, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(scene->pixel(199, 99), rgba(green));
    glDeleteTextures(1, &texture);
}

TEST_F(UiDrawingTest, TexturedRectanglesOfALayerStackByTextureNameWhateverTheCallOrder) {
    // Created first, because the test counts on the later glGenTextures call returning the larger
    // name.
    GLuint lower =
        quadrantTexture({Pixel{255, 0, 0, 255}, Pixel{255, 0, 0, 255}, Pixel{255, 0, 0, 255}, Pixel{255, 0, 0, 255}});
    GLuint higher =
        quadrantTexture({Pixel{0, 0, 255, 255}, Pixel{0, 0, 255, 255}, Pixel{0, 0, 255, 255}, Pixel{0, 0, 255, 255}});
    auto& api = scene->table;
    api.clearUiCommands();
    api.drawTexturedRect(true, 3, {0, 0, 120, 100}, higher, false, {0, 0, 0, 0});
    // The two rectangles overlap from x = 80 to 120. The larger texture name must win there
    // although it was queued first; at x = 150 only the lower one is present.
    api.drawTexturedRect(true, 3, {80, 0, 120, 100}, lower, false, {0, 0, 0, 0});
    api.flushUiCommands();
    EXPECT_EQ(scene->pixel(100, 50), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(scene->pixel(150, 50), (Pixel{255, 0, 0, 255}));
    glDeleteTextures(1, &lower);
    glDeleteTextures(1, &higher);
}

TEST_F(UiDrawingTest, ScreenPositionsFollowTheFramesWindowSize) {
    scene->frame.windowWidth = 100;
    scene->frame.windowHeight = 50;
    // The viewport has to shrink together with the frame's window size, since the one maps to
    // device coordinates and the other maps back to pixels.
    glViewport(0, 0, 100, 50);
    scene->rect(false, 0, {50, 25, 50, 25}, red);
    // If positions were still divided by 200 by 100, the rectangle would cover only x 25 to 50 and
    // y 12.5 to 25 of this viewport and miss this corner.
    EXPECT_EQ(scene->pixel(99, 49), rgba(red));
    EXPECT_EQ(scene->pixel(49, 49), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(scene->pixel(150, 75), (Pixel{0, 0, 0, 0}));
}

TEST_F(UiDrawingTest, DiscOfRadiusZeroIsAFadingTwoPixelPoint) {
    scene->table.drawCircle(false, 0, {100, 50}, 0, white);
    std::uint8_t centre = scene->pixel(100, 50)[0];
    // The pixel's centre is about 0.7 from the disc's middle, inside the fade, so it is neither
    // empty nor full.
    EXPECT_GT(centre, 0);
    EXPECT_LT(centre, 255);
    EXPECT_EQ(scene->pixel(102, 50)[0], 0);
}

struct InkBox {
    // The box starts inverted: the first inked pixel sets all four sides, and an image without ink
    // is recognised by right still being -1. The bounds are inclusive.
    int left = width, bottom = height, right = -1, top = -1;
};

InkBox inkBox(const std::vector<std::uint8_t>& image) {
    InkBox box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stored from the bottom up with four bytes per pixel. Testing the first
            // byte, red, is enough because the text is drawn in white.
            if (image[(static_cast<std::size_t>(y) * width + x) * 4] != 0) {
                box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x), std::max(box.top, y)};
            }
        }
    }
    return box;
}

TEST_F(UiDrawingTest, GlyphLandsAtItsBearingsFromThePenOnTheBaseline) {
    // Text without a font uses the UI font, so the expected metrics must come from that font's
    // atlas at the same size of 40.
    const Character glyph = *scene->uiFont->getAtlas(40)->getCharacter('H');
    InkBox box = inkBox(scene->textImage("H", 40, nullptr, {50, 20}));
    const int left = 50 + static_cast<int>(glyph.bearingLeft);
    // The height less the top bearing is the part below the baseline; a letter standing on the
    // baseline has 0 there and its bottom is row 20.
    const int bottom = 20 - static_cast<int>(glyph.height - glyph.bearingTop);
    EXPECT_NEAR(box.left, left, 1);
    EXPECT_NEAR(box.bottom, bottom, 1);
    // The box counts its last pixel in, hence the 1 subtracted from the width, and below from the
    // height.
    EXPECT_NEAR(box.right, left + glyph.width - 1, 1);
    EXPECT_NEAR(box.top, bottom + glyph.height - 1, 1);
}

TEST_F(UiDrawingTest, WhatCannotBeDrawnIsLeftOutWithoutMovingThePen) {
    auto& font = scene->uiFont;
    const auto plain = scene->textImage("AB", 24, font);
    // Guards the comparisons below: if nothing were drawn at all, the images would be equally
    // empty and each case would pass.
    ASSERT_GT(inkBox(plain).right, 0);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"line feed", "A\nB"},
        {"code point the face lacks", "A\xE4\xB8\x80"
                                      "B"},
        {"malformed UTF-8", "A\xFF"
                            "B"},
        {"code point above U+10FFFF", "A\xF4\x90\x80\x80"
                                      "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene->textImage(c.text, 24, font), plain) << c.what;
    }
    // A space is left without a quad, but moves the pen.
    EXPECT_GT(inkBox(scene->textImage("A B", 24, font)).right, inkBox(plain).right);
}

TEST_F(UiDrawingTest, GlyphAppendedDuringAFrameLeavesNoStaleCoordinates) {
    // A font of its own, not the scene's, so earlier drawing cannot have put the second letter
    // into its atlas.
    auto font = std::make_shared<GLFont>(dejaVuPath);
    const std::string text = "A\xD0\x96"; // A, then a Cyrillic letter outside the default ranges
    const auto firstFrame = scene->textImage(text, 28, font);
    const auto laterFrame = scene->textImage(text, 28, font);
    // The later frame draws from an atlas that already holds both letters. If adding the second
    // one moved the texture coordinates already taken for the A, the first image would differ.
    EXPECT_EQ(firstFrame, laterFrame);
    EXPECT_GT(inkBox(firstFrame).right, 0);
}

TEST_F(UiDrawingTest, TextWithoutAFontDrawsWithTheUiFont) {
    const auto withUiFont = scene->textImage("Korvid", 20, scene->uiFont);
    EXPECT_EQ(scene->textImage("Korvid", 20, nullptr), withUiFont);
    auto other = std::make_shared<GLFont>(dejaVuPath);
    // Shows that the image comparison can tell two fonts apart, without which the equality above
    // would prove little.
    EXPECT_NE(scene->textImage("Korvid", 20, other), withUiFont);
}

TEST_F(UiDrawingTest, TextOfAPixelSizeBelowOneIsNotDrawnAndTheRestIs) {
    const auto alone = scene->textImage("Korvid", 20, nullptr);
    scene->clear();
    // The refused sizes are queued ahead of the good one in the same layer, so a bad entry that
    // stopped the whole batch would leave the image empty.
    for (int pixelSize : {0, -1, -40}) {
        scene->table.drawText(true, 0, "Korvid", pixelSize, {10, 30}, white, nullptr);
    }
    scene->table.drawText(true, 0, "Korvid", 20, {10, 30}, white, nullptr);
    scene->table.flushUiCommands();
    EXPECT_EQ(scene->image(), alone);
}

TEST_F(UiDrawingTest, KerningPullsAPairTogetherAtTheGroupsSize) {
    auto font = std::make_shared<GLFont>(dejaVuPath);
    // Another size made later leaves the face at its own size; the pair still kerns at 40.
    font->getAtlas(40);
    font->getAtlas(12);
    auto atlas = font->getAtlas(40);
    // Kerning is read at the size the shared face is set to, so 40 has to be selected before
    // asking for it.
    atlas->selectPixelSize();
    const float kerning = atlas->kerning('A', 'V');
    // A font without kerning for this pair would make the final comparison meaningless.
    ASSERT_LT(kerning, 0);
    // Leaves the face at 12, so the drawing below gets the right kerning only if it selects 40
    // itself.
    font->getAtlas(12)->selectPixelSize();

    const int pair = inkBox(scene->textImage("AV", 40, font, {10, 30})).right;
    const float advance = atlas->getCharacter('A')->advanceX;
    // V alone starts where it would stand without kerning, at 10 plus the A's advance. It is the
    // rightmost letter in both images, so their right edges differ by the kerning alone: with -3,
    // an edge at 60 moves to 57.
    const int alone = inkBox(scene->textImage("V", 40, font, {10 + advance, 30})).right;
    EXPECT_EQ(pair, alone + static_cast<int>(kerning));
}

} // namespace
