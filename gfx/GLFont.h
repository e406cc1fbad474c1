#pragma once

#include "gfx/FontAtlas.h"
#include "gfx/FreeTypeHandles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// One font face with one glyph atlas per pixel size, made when the size is first asked for.
// Atlases share the face: they must not outlive their font.
class GLFont {
public:
    // The bytes must outlive the font.
    GLFont(const unsigned char* fontData, std::uint64_t byteCount,
           std::optional<std::vector<std::uint32_t>> extraCodePoints = std::nullopt);
    explicit GLFont(const char* fontFilePath, std::optional<std::vector<std::uint32_t>> extraCodePoints = std::nullopt);
    ~GLFont();
    GLFont(const GLFont&) = delete;
    GLFont& operator=(const GLFont&) = delete;

    void setFontData(const unsigned char* fontData, std::uint64_t byteCount);
    void setFontFile(const char* path);

    // Null for a pixel size below 1, which is logged once per size.
    std::shared_ptr<FontAtlas> getAtlas(int pixelSize);
    FT_Face getFaceHandle() const { return face.get(); }

private:
    void initFreeType();

    const char* fontFilePath = nullptr;
    FT_Error lastError = 0;
    gfx::FreeTypeLibrary library;
    // Declared before the atlases, so they are gone before the face they render with.
    gfx::FreeTypeFace face;
    std::map<int, std::shared_ptr<FontAtlas>> atlases;
    std::set<int> refusedPixelSizes;
    std::optional<std::vector<std::uint32_t>> extraCodePoints;
};
