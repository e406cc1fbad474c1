#include "kwui/ImWindowFont.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "kwui/FontFileCheck.h"

#include <imgui/imgui.h>
#include <imgui/imgui_freetype.h>

#include <optional>

namespace kwui {

namespace {

constexpr const char* kLogCategory = "kwui";

} // namespace

ImWindowFont::ImWindowFont(ImFontAtlas& atlas, const std::filesystem::path& file) {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = FontFileCheck::kBuilderFlags;
    addFile(atlas, file);
    // The check asks FreeType all the builder will; should the builder still fail, a window
    // without an atlas would fail ImGui's first frame.
    const bool built = atlas.Build();
    if (!built && !fileBytes.empty()) {
        useBuiltInFont(atlas, file, "refused (FreeType could not build its atlas)");
        atlas.Build();
    } else if (!fileBytes.empty()) {
        keepTheFontsAdvances(*atlas.Fonts[0]);
    }
}

// The builder rounds each advance up to a whole pixel; text then runs wider than the font sets it.
void ImWindowFont::keepTheFontsAdvances(ImFont& font) const {
    for (ImFontGlyph& glyph : font.Glyphs) {
        if (const auto found = advances.find(static_cast<ImWchar>(glyph.Codepoint)); found != advances.end()) {
            glyph.AdvanceX = found->second;
        }
    }
    // The tab's advance and the fall-back's follow the space's and the fall-back glyph's.
    font.BuildLookupTable();
}

void ImWindowFont::addFile(ImFontAtlas& atlas, const std::filesystem::path& file) {
    // ImGui would open the file by a narrow name, which on Windows is not the UTF-16 one: the
    // project reads it.
    std::optional<std::string> bytes =
        std::filesystem::is_regular_file(file) ? util::ReadFileBytes(file) : std::nullopt;
    if (!bytes || bytes->empty()) {
        useBuiltInFont(atlas, file, "not found");
        return;
    }
    const ImWchar* ranges = atlas.GetGlyphRangesDefault();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    const FontFileCheck check({data, bytes->size()}, static_cast<int>(kPixelSize), ranges);
    if (check.problem()) {
        useBuiltInFont(atlas, file, "refused (" + *check.problem() + ")");
        return;
    }
    fileBytes = std::move(*bytes);
    advances = check.advances();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.GlyphRanges = ranges;
    atlas.AddFontFromMemoryTTF(fileBytes.data(), static_cast<int>(fileBytes.size()), kPixelSize, &config);
}

void ImWindowFont::useBuiltInFont(ImFontAtlas& atlas, const std::filesystem::path& file, const std::string& why) {
    logger::log(logger::Level::error, kLogCategory, "ImWindow: font {} {}, using ImGui's built-in font",
                util::Utf8FromPath(file), why);
    atlas.Clear();
    fileBytes.clear();
    advances.clear();
    atlas.AddFontDefault();
}

} // namespace kwui
