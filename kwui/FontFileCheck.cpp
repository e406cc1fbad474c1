#include "kwui/FontFileCheck.h"

#include "gfx/FreeTypeHandles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace kwui {

namespace {

using Problem = std::optional<std::string>;

// How many pixel sizes a glyph's bitmap, bearings or advance may measure, and the fraction of one
// the tallest glyph must reach: Latin glyphs stay well inside both (at 18 pixels Roboto's reach
// 17 pixels at most), and a glyph within them lies within two lines of its place.
constexpr FT_Pos kLargestInPixelSizes = 2;
constexpr FT_Pos kTallestAtLeastPixelSizeOver = 4;
// The characters of the windows' own texts: a font that lacks one, or whose glyph of one but the
// space draws nothing, would show those texts with gaps or its fall-back glyph.
constexpr FT_ULong kSpace = 0x20;
constexpr FT_ULong kLastPrintableAscii = 0x7E;

bool inTheWindowsTexts(FT_ULong codePoint) {
    return codePoint >= kSpace && codePoint <= kLastPrintableAscii;
}

// What the builder asks of FreeType for kBuilderFlags: outlines only, unhinted, grey bitmaps, the
// size requested as the distance from the ascender to the descender.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_NORMAL;
static_assert(FontFileCheck::kBuilderFlags == ImGuiFreeTypeBuilderFlags_NoHinting,
              "the load flags are the builder's for these flags only");

std::string characterName(FT_ULong codePoint) {
    return fmt::format("U+{:04X}", codePoint);
}

// In 26.6 fixed point, as FreeType measures.
bool inProportion(FT_Pos value, int pixelSize) {
    const FT_Pos largest = kLargestInPixelSizes * pixelSize * 64;
    return value >= -largest && value <= largest;
}

Problem sizeProblem(FT_Face face, int pixelSize) {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = static_cast<FT_Long>(pixelSize) * 64;
    if (const FT_Error error = FT_Request_Size(face, &request)) {
        return fmt::format("FreeType cannot size it to {} pixels ({})", pixelSize, gfx::FreeTypeErrorText(error));
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    if (!inProportion(metrics.ascender, pixelSize) || !inProportion(metrics.descender, pixelSize)) {
        return fmt::format("its ascender and descender, {} and {} pixels, are out of all proportion to {} pixels",
                           metrics.ascender / 64, metrics.descender / 64, pixelSize);
    }
    return std::nullopt;
}

// Measured before rendering, so a glyph the size of the screen is never drawn.
Problem outlineProblem(const FT_Glyph_Metrics& metrics, FT_Pos linearAdvance, FT_ULong codePoint, int pixelSize) {
    const bool fits = inProportion(metrics.width, pixelSize) && inProportion(metrics.height, pixelSize) &&
                      inProportion(metrics.horiBearingX, pixelSize) && inProportion(metrics.horiBearingY, pixelSize) &&
                      inProportion(metrics.horiAdvance, pixelSize) && inProportion(linearAdvance, pixelSize);
    if (fits) {
        return std::nullopt;
    }
    return fmt::format("the glyph of {} measures {} x {} pixels, bearings {} and {}, advance {}: out of all "
                       "proportion to {} pixels",
                       characterName(codePoint), metrics.width / 64, metrics.height / 64, metrics.horiBearingX / 64,
                       metrics.horiBearingY / 64, metrics.horiAdvance / 64, pixelSize);
}

Problem bitmapProblem(FT_GlyphSlot slot, FT_ULong codePoint, int pixelSize) {
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool fits = inProportion(static_cast<FT_Pos>(bitmap.width) * 64, pixelSize) &&
                      inProportion(static_cast<FT_Pos>(bitmap.rows) * 64, pixelSize) &&
                      inProportion(static_cast<FT_Pos>(slot->bitmap_left) * 64, pixelSize) &&
                      inProportion(static_cast<FT_Pos>(slot->bitmap_top) * 64, pixelSize);
    if (fits && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        return std::nullopt;
    }
    return fmt::format("the glyph of {} renders as {} x {} pixels at {}, {}: out of all proportion to {} pixels",
                       characterName(codePoint), bitmap.width, bitmap.rows, slot->bitmap_left, slot->bitmap_top,
                       pixelSize);
}

} // namespace

FontFileCheck::FontFileCheck(std::span<const unsigned char> file, int pixelSize, const ImWchar* ranges)
    : pixelSize(pixelSize) {
    problemFound = check(file, ranges);
}

std::optional<std::string> FontFileCheck::check(std::span<const unsigned char> file, const ImWchar* ranges) {
    FT_Library library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&library)) {
        return fmt::format("FreeType does not start ({})", gfx::FreeTypeErrorText(error));
    }
    const gfx::FreeTypeLibrary libraryHandle(library);
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face)) {
        return fmt::format("FreeType cannot open it ({})", gfx::FreeTypeErrorText(error));
    }
    const gfx::FreeTypeFace faceHandle(face);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        return std::string("it has no Unicode character map");
    }
    if (Problem problem = sizeProblem(face, pixelSize)) {
        return problem;
    }
    return glyphsProblem(face, ranges);
}

Problem FontFileCheck::glyphsProblem(FT_Face face, const ImWchar* ranges) {
    FT_Pos tallest = 0;
    for (const ImWchar* range = ranges; range[0] != 0 && range[1] != 0; range += 2) {
        for (FT_ULong codePoint = range[0]; codePoint <= range[1]; ++codePoint) {
            if (Problem problem = glyphProblem(face, static_cast<ImWchar>(codePoint), tallest)) {
                return problem;
            }
        }
    }
    if (tallest * kTallestAtLeastPixelSizeOver < pixelSize) {
        return fmt::format("its tallest glyph is {} pixels high: out of all proportion to {} pixels", tallest,
                           pixelSize);
    }
    return std::nullopt;
}

// Loads and renders the character's glyph as the builder will, keeping the tallest height seen.
Problem FontFileCheck::glyphProblem(FT_Face face, ImWchar codePoint, FT_Pos& tallest) {
    const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
    if (glyph == 0) {
        return inTheWindowsTexts(codePoint) ? Problem(fmt::format("it has no glyph for {}", characterName(codePoint)))
                                            : std::nullopt;
    }
    if (const FT_Error error = FT_Load_Glyph(face, glyph, kLoadFlags)) {
        return fmt::format("the glyph of {} cannot be loaded ({})", characterName(codePoint),
                           gfx::FreeTypeErrorText(error));
    }
    const FT_GlyphSlot slot = face->glyph;
    // 16.16 fixed point, as 26.6 for the proportion.
    const FT_Fixed linearAdvance = slot->linearHoriAdvance;
    if (Problem problem = outlineProblem(slot->metrics, linearAdvance >> 10, codePoint, pixelSize)) {
        return problem;
    }
    if (const FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) {
        return fmt::format("the glyph of {} cannot be rendered ({})", characterName(codePoint),
                           gfx::FreeTypeErrorText(error));
    }
    if (inTheWindowsTexts(codePoint) && codePoint != kSpace && (slot->bitmap.width == 0 || slot->bitmap.rows == 0)) {
        return fmt::format("the glyph of {} draws nothing", characterName(codePoint));
    }
    tallest = std::max(tallest, static_cast<FT_Pos>(slot->bitmap.rows));
    advancesFound[codePoint] = static_cast<float>(linearAdvance) / 65536.0f;
    return bitmapProblem(slot, codePoint, pixelSize);
}

} // namespace kwui
