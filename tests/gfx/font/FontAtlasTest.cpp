/*
 * Checks the glyph atlas both through its lookups and through the texture it leaves in GL. Glyphs
 * stand side by side in one row, each with a blank column on either side, so most checks compare
 * the atlas width with a sum of glyph widths plus 2. A lookup can widen the atlas by appending a
 * glyph, so tests read the width before and after it. The pixel tests download the texture and
 * find a glyph by its u coordinate. Log checks rely on the fixture having started the logger.
 */
#include "TestFonts.h"
#include "fixtures/GlTest.h"

#include "gfx/GLFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using korvid::test::countOf;
using korvid::test::logText;

class FontAtlasTest : public korvid::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The first call starts the logger, so it has to come before the atlas work whose log
        // lines a test counts.
        logText();
    }

    static std::vector<std::uint8_t> atlasPixels(const FontAtlas& atlas) {
        // One byte per texel, row after row, so a texel's index is row * width + column.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(atlas.getWidth()) * atlas.getHeight());
        glBindTexture(GL_TEXTURE_2D, atlas.getTexture());
        // With the default alignment of 4, GL pads each row: a width of 10 would take 12 bytes and
        // the download would run past the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static int firstColumn(const FontAtlas& atlas, const Character& character) {
        // u is a fraction of the atlas width. Rounding recovers the whole column where truncation
        // could land one short, for example at 6.9999.
        return static_cast<int>(std::lround(character.u * atlas.getWidth()));
    }

    // A sum of 0 means the column is blank over the atlas's full height. The column is not range
    // checked.
    static int columnSum(const std::vector<std::uint8_t>& pixels, const FontAtlas& atlas, int column) {
        int sum = 0;
        for (int row = 0; row < atlas.getHeight(); ++row) {
            sum += pixels[static_cast<std::size_t>(row) * atlas.getWidth() + column];
        }
        return sum;
    }

    // Both fonts are new for each test and are built before SetUp runs. No atlas is asked for
    // until the test body.
    GLFont roboto{korvid::test::robotoPath};
    GLFont dejaVu{korvid::test::dejaVuPath};
};

TEST_F(FontAtlasTest, DefaultAtlasHoldsBothLatinRangesInOneRowTexture) {
    auto atlas = roboto.getAtlas(24);
    // The table is indexed by code point, so the last default one, 255, needs 256 entries.
    EXPECT_EQ(atlas->getGlyphTableLength(), 256u);

    int width = 0;
    int height = 0;
    for (std::uint32_t codePoint : {32u, 65u, 126u, 160u, 233u, 255u}) {
        const Character* character = atlas->getCharacter(codePoint);
        ASSERT_NE(character, nullptr) << codePoint;
        EXPECT_EQ(character->codePoint, codePoint);
    }
    // Only 128 to 159 are skipped. That leaves 192 code points, 127 among them, and each must have
    // a slot because the pointer is used unchecked.
    for (std::uint32_t codePoint = 32; codePoint <= 255; ++codePoint) {
        if (codePoint >= 128 && codePoint < 160) {
            continue;
        }
        const Character* character = atlas->getCharacter(codePoint);
        // The 2 stands for the blank columns left and right. A glyph without a bitmap, such as the
        // space, still takes those two.
        width += static_cast<int>(character->width) + 2;
        height = std::max(height, static_cast<int>(character->height));
    }
    EXPECT_EQ(atlas->getWidth(), width);
    EXPECT_EQ(atlas->getHeight(), height);

    GLint textureWidth = 0;
    GLint textureHeight = 0;
    glBindTexture(GL_TEXTURE_2D, atlas->getTexture());
    // Asks GL for the size, so that the atlas's own numbers and the real texture are held to the
    // same sum.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    EXPECT_EQ(textureWidth, width);
    EXPECT_EQ(textureHeight, height);
}

TEST_F(FontAtlasTest, GlyphBitmapSitsBetweenTwoBlankColumnsFromTheTopRow) {
    auto atlas = roboto.getAtlas(32);
    const Character& bar = *atlas->getCharacter('|');
    auto pixels = atlasPixels(*atlas);
    int first = firstColumn(*atlas, bar);
    // The last column is inclusive, so first - 1 and last + 1 are the two blank neighbours.
    int last = first + static_cast<int>(bar.width) - 1;

    EXPECT_EQ(columnSum(pixels, *atlas, first - 1), 0);
    EXPECT_EQ(columnSum(pixels, *atlas, last + 1), 0);
    int inked = 0;
    for (int column = first; column <= last; ++column) {
        inked += columnSum(pixels, *atlas, column);
    }
    EXPECT_GT(inked, 0);
    // Row 0 is the glyph's top row: the bar is inked there.
    int topRow = 0;
    for (int column = first; column <= last; ++column) {
        // In row 0 the texel index is simply the column.
        topRow += pixels[static_cast<std::size_t>(column)];
    }
    EXPECT_GT(topRow, 0);
    EXPECT_GT(bar.bearingTop, 0);
    EXPECT_GT(bar.advanceX, 0);
}

// Scaled text filters into the rows below shorter glyphs and the gaps between glyphs: they hold 0,
// also where the driver hands out memory an earlier texture filled (zink does, as a GPU does).
TEST_F(FontAtlasTest, EveryTexelNoGlyphWroteIsBlank) {
    constexpr int kPixelSize = 40;
    {
        // A texture of the atlas's size, inked all over and let go just before the atlas is made.
        GLFont probeFont(korvid::test::robotoPath);
        // A separate font supplies the size, so the atlas under test has not been made yet when
        // the inked texture is freed.
        const auto probe = probeFont.getAtlas(kPixelSize);
        const std::vector<std::uint8_t> ink(static_cast<std::size_t>(probe->getWidth()) * probe->getHeight(), 0xFF);
        GLuint earlier = 0;
        glGenTextures(1, &earlier);
        glBindTexture(GL_TEXTURE_2D, earlier);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, probe->getWidth(), probe->getHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     ink.data());
        // Waits until the upload has been carried out, so the memory really holds ink before it is
        // released.
        glFinish();
        glDeleteTextures(1, &earlier);
    }
    auto atlas = roboto.getAtlas(kPixelSize);
    const auto pixels = atlasPixels(*atlas);
    // Marks every texel inside some glyph's box. Whatever stays unmarked is a gap column or lies
    // below a shorter glyph.
    std::vector<bool> glyphTexel(pixels.size(), false);
    for (std::uint32_t codePoint = 32; codePoint <= 255; ++codePoint) {
        const Character* character = atlas->getCharacter(codePoint);
        if (character == nullptr) {
            continue;
        }
        const int first = firstColumn(*atlas, *character);
        for (int row = 0; row < static_cast<int>(character->height); ++row) {
            for (int column = first; column < first + static_cast<int>(character->width); ++column) {
                glyphTexel[static_cast<std::size_t>(row) * atlas->getWidth() + column] = true;
            }
        }
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Counts ink outside the boxes. Zeros inside a box are normal and are not looked at.
        written += !glyphTexel[i] && pixels[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(written, 0u);
}

TEST_F(FontAtlasTest, SpaceHasAnAdvanceButNoBitmap) {
    auto atlas = roboto.getAtlas(24);
    const Character* space = atlas->getCharacter(' ');
    ASSERT_NE(space, nullptr);
    // A missing bitmap is not a missing character: the lookup succeeds, and the advance still
    // moves the text on.
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(space->height, 0);
    EXPECT_GT(space->advanceX, 0);
}

TEST_F(FontAtlasTest, ControlCharactersAndUnencodableCodePointsDrawNothing) {
    auto atlas = roboto.getAtlas(24);
    int width = atlas->getWidth();
    // Covers common control characters, both ends of 128 to 159, the first value past Unicode's
    // last code point 0x10FFFF, and the largest 32-bit value.
    for (std::uint32_t codePoint : {0u, 9u, 10u, 13u, 128u, 159u, 0x110000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(atlas->getCharacter(codePoint), nullptr) << codePoint;
    }
    // An unchanged width shows that none of these lookups appended a slot.
    EXPECT_EQ(atlas->getWidth(), width);
}

TEST_F(FontAtlasTest, MissingCodePointIsAppendedLastAndFoundWithoutAnotherRebuild) {
    auto atlas = roboto.getAtlas(24);
    int width = atlas->getWidth();
    const Character* macron = atlas->getCharacter(0x100); // A with macron
    ASSERT_NE(macron, nullptr);
    EXPECT_EQ(macron->codePoint, 0x100u);
    // Index 0x100 must exist, so the table grows from 256 entries to 257.
    EXPECT_EQ(atlas->getGlyphTableLength(), 0x101u);
    EXPECT_EQ(atlas->getWidth(), width + static_cast<int>(macron->width) + 2);
    // Last in the row: only its right blank column follows it.
    EXPECT_EQ(firstColumn(*atlas, *macron) + static_cast<int>(macron->width) + 1, atlas->getWidth());

    const Character* again = atlas->getCharacter(0x100);
    // The same pointer and the same width show that the second lookup found the stored glyph
    // instead of appending it again.
    EXPECT_EQ(again, macron);
    EXPECT_EQ(atlas->getWidth(), width + static_cast<int>(macron->width) + 2);
    // Earlier glyphs moved with the rebuild, and are still found.
    ASSERT_NE(atlas->getCharacter('A'), nullptr);
    EXPECT_EQ(atlas->getCharacter('A')->codePoint, 65u);
}

TEST_F(FontAtlasTest, HighCodePointLivesInTheMapWithoutGrowingTheTable) {
    auto atlas = dejaVu.getAtlas(20);
    const Character* arrow = atlas->getCharacter(0x2192);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->codePoint, 0x2192u);
    // Adding a code point this high must not stretch the direct table past its limit.
    EXPECT_LE(atlas->getGlyphTableLength(), FontAtlas::directTableLimit);
    int width = atlas->getWidth();
    EXPECT_EQ(atlas->getCharacter(0x2192), arrow);
    EXPECT_EQ(atlas->getWidth(), width);

    // A code point below the table's end that the table lacks is still appended.
    const Character* cyrillic = atlas->getCharacter(0x416);
    ASSERT_NE(cyrillic, nullptr);
    EXPECT_EQ(cyrillic->codePoint, 0x416u);
    // The arrow is looked up anew after the append for 0x416, not read through the earlier
    // pointer.
    ASSERT_NE(atlas->getCharacter(0x2192), nullptr);
}

TEST_F(FontAtlasTest, CodePointTheFaceLacksStaysEmptyAndIsNotRetried) {
    auto atlas = roboto.getAtlas(24);
    int width = atlas->getWidth();
    EXPECT_EQ(atlas->getCharacter(0x4E00), nullptr);
    // Both requests must give null and leave the width alone, so a glyph the face lacks costs no
    // blank slot.
    EXPECT_EQ(atlas->getCharacter(0x4E00), nullptr);
    EXPECT_EQ(atlas->getWidth(), width);
}

TEST_F(FontAtlasTest, AppendRendersAtTheAtlasOwnSizeAfterAnotherSizeWasMade) {
    auto small = roboto.getAtlas(12);
    auto large = roboto.getAtlas(48);
    // Both atlases come from one font, and a FreeType face has one active size at a time. The
    // append to the 12 pixel atlas follows the making of the 48 pixel one, so it must select 12
    // again or the glyph comes out far too tall.
    const Character* smallMacron = small->getCharacter(0x100);
    const Character* largeMacron = large->getCharacter(0x100);
    ASSERT_NE(smallMacron, nullptr);
    ASSERT_NE(largeMacron, nullptr);
    EXPECT_LE(small->getCharacter('A')->height, 12);
    // The accent sits above the letter, so this limit is looser than the one for the plain 'A'.
    EXPECT_LE(smallMacron->height, 14);
    EXPECT_GT(largeMacron->height, 30);
    EXPECT_LE(small->getHeight(), 16);
}

TEST_F(FontAtlasTest, CodePointGivenTwiceTakesTwoSlotsAndTheLaterIsFound) {
    GLFont withExtra(korvid::test::robotoPath, std::vector<std::uint32_t>{'W'});
    auto plain = roboto.getAtlas(24);
    auto doubled = withExtra.getAtlas(24);
    const Character* w = doubled->getCharacter('W');
    // The repeated 'W' is not merged: the row is wider by exactly one more 'W' slot.
    EXPECT_EQ(doubled->getWidth(), plain->getWidth() + static_cast<int>(w->width) + 2);
    // The extra 'W' is first in the row; the default range's later one is stored.
    EXPECT_GT(firstColumn(*doubled, *w), static_cast<int>(w->width) + 2);
}

TEST_F(FontAtlasTest, AtlasWiderThanTheGlMaximumIsReported) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // About half an em per glyph: 192 glyphs exceed the maximum at this size.
    int pixelSize = maxSize / 40;
    // At half an em each, 192 glyphs of maxSize / 40 pixels come to about 2.4 times the maximum
    // width.
    auto atlas = dejaVu.getAtlas(pixelSize);
    // Checks the premise first: if the atlas fitted, the missing warning would prove nothing.
    ASSERT_GT(atlas->getWidth(), maxSize);
    EXPECT_EQ(countOf(logText(), "font-atlas:warn] Atlas of pixel size " + std::to_string(pixelSize)), 1u);
}

TEST_F(FontAtlasTest, KerningIsMeasuredAtTheSelectedSize) {
    auto small = dejaVu.getAtlas(16);
    auto large = dejaVu.getAtlas(64);
    // Kerning is read at the face's current size, so each atlas selects its own size right before
    // measuring.
    large->selectPixelSize();
    float largeKerning = large->kerning('A', 'V');
    small->selectPixelSize();
    float smallKerning = small->kerning('A', 'V');
    // The pair is drawn together, so both values are negative and the larger size gives the lower
    // one.
    EXPECT_LT(largeKerning, smallKerning);
    EXPECT_LT(smallKerning, 0);
    EXPECT_EQ(small->kerning('A', 0), 0);
}

} // namespace
