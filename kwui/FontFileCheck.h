#pragma once

#include <imgui/imgui.h>
#include <imgui/imgui_freetype.h>

#include <map>
#include <optional>
#include <span>
#include <string>

struct FT_FaceRec_;

namespace kwui {

// Dear ImGui's FreeType builder trusts the glyphs FreeType gives it: one far larger than the pixel
// size overruns its bitmap buffers or cannot be placed in the atlas, and an atlas without glyphs
// fails its own assertions. FreeType itself reads any file without fault, so this has FreeType
// open the font and load and render every glyph of the atlas's ranges, as the builder will, and
// judges only what FreeType cannot: whether the glyphs are in proportion to the pixel size, and
// whether the font draws every character the windows' texts are made of.
class FontFileCheck {
public:
    // The builder flags the check loads glyphs with: the atlas must be built with these.
    static constexpr unsigned int kBuilderFlags = ImGuiFreeTypeBuilderFlags_NoHinting;

    // Checks the font at the pixel size with the ranges (pairs of first and last code point,
    // ending in 0).
    FontFileCheck(std::span<const unsigned char> file, int pixelSize, const ImWchar* ranges);

    // Why the builder must not be given the font, or nothing when it may.
    const std::optional<std::string>& problem() const { return problemFound; }
    // The unrounded advance in pixels of each character of the ranges the font has: the builder
    // rounds advances up to whole pixels, which sets text wider than the font does.
    const std::map<ImWchar, float>& advances() const { return advancesFound; }

private:
    std::optional<std::string> check(std::span<const unsigned char> file, const ImWchar* ranges);
    std::optional<std::string> glyphsProblem(FT_FaceRec_* face, const ImWchar* ranges);
    std::optional<std::string> glyphProblem(FT_FaceRec_* face, ImWchar codePoint, long& tallest);

    int pixelSize;
    std::optional<std::string> problemFound;
    std::map<ImWchar, float> advancesFound;
};

} // namespace kwui
