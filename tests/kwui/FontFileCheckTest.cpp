#include "kwui/FontFileCheck.h"
#include "DamagedFonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <random>
#include <vector>

namespace {

using korvid::test::DamagedFont;
using kwui::FontFileCheck;
using ::testing::HasSubstr;

const korvid::test::FontBytes& intactFont() {
    static const korvid::test::FontBytes font = korvid::test::intactSimulatorFont();
    return font;
}

TEST(FontFileCheck, PassesTheSimulatorsFont) {
    EXPECT_EQ(FontFileCheck::problemOf(intactFont()), std::nullopt);
}

class DamagedFontCheck : public ::testing::TestWithParam<DamagedFont> {};

TEST_P(DamagedFontCheck, IsRefusedWithItsReason) {
    const auto damaged = GetParam().damage(intactFont());
    const auto problem = FontFileCheck::problemOf(damaged);
    ASSERT_TRUE(problem.has_value());
    EXPECT_THAT(*problem, HasSubstr(GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFontCheck, ::testing::ValuesIn(korvid::test::damagedFonts()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every length the file can be cut to, at a stride that lands in each table: the check never
// reads past what is left.
TEST(FontFileCheck, RefusesTheFontCutAnywhere) {
    const auto& font = intactFont();
    for (std::size_t length = 0; length < font.size(); length += 997) {
        EXPECT_TRUE(FontFileCheck::problemOf(korvid::test::truncated(font, length)).has_value()) << length;
    }
}

// What ImGui asks of stb_truetype for its atlas: each Latin-1 character's glyph, metrics, box and
// bitmap.
void drawLatinGlyphs(const korvid::test::FontBytes& font) {
    stbtt_fontinfo info{};
    ASSERT_NE(stbtt_InitFont(&info, font.data(), 0), 0);
    const float scale = stbtt_ScaleForPixelHeight(&info, 18.0f);
    std::vector<unsigned char> bitmap(64 * 64);
    for (int codePoint = 0x20; codePoint <= 0xFF; ++codePoint) {
        const int glyph = stbtt_FindGlyphIndex(&info, codePoint);
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
        stbtt_MakeGlyphBitmap(&info, bitmap.data(), 64, 64, 64, scale, scale, glyph);
    }
}

// Bytes changed anywhere in the file: a font the check passes is one stb_truetype reads within
// its bounds (a build with the address sanitizer shows any read past them).
TEST(FontFileCheck, AFontItPassesIsDrawnWithoutFault) {
    const auto& font = intactFont();
    drawLatinGlyphs(font);
    std::mt19937 generator(54);
    int passed = 0;
    for (int round = 0; round < 300; ++round) {
        auto damaged = font;
        for (int change = 0; change < 4; ++change) {
            damaged[generator() % damaged.size()] = static_cast<unsigned char>(generator());
        }
        if (!FontFileCheck::problemOf(damaged)) {
            ++passed;
            drawLatinGlyphs(damaged);
        }
    }
    EXPECT_GT(passed, 0); // changes to tables ImGui does not read leave the font usable
}

} // namespace
