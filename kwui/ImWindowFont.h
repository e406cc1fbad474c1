#pragma once

#include <imgui/imgui.h>

#include <filesystem>
#include <map>
#include <string>

namespace kwui {

// The glyph atlas of an immediate-mode window: the simulator's font file at 18 pixels when
// FreeType reads every glyph the atlas holds in proportion to that size, else ImGui's built-in
// font, as for a missing file; either is built by Dear ImGui's FreeType builder.
class ImWindowFont {
public:
    // Fills and builds the atlas, which must not outlive this object: it holds the file's bytes.
    ImWindowFont(ImFontAtlas& atlas, const std::filesystem::path& file);
    ImWindowFont(const ImWindowFont&) = delete;
    ImWindowFont& operator=(const ImWindowFont&) = delete;

    static constexpr float kPixelSize = 18.0f;

private:
    void addFile(ImFontAtlas& atlas, const std::filesystem::path& file);
    void useBuiltInFont(ImFontAtlas& atlas, const std::filesystem::path& file, const std::string& why);
    void keepTheFontsAdvances(ImFont& font) const;

    // The font file's bytes, which ImGui reads but does not own.
    std::string fileBytes;
    // Its characters' advances as FreeType measured them.
    std::map<ImWchar, float> advances;
};

} // namespace kwui
