#pragma once

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One glyph of an atlas, in pixels. Its bitmap occupies the texture's columns from u (scaled by
// the atlas width) over `width` columns and the rows 0 to height - 1.
struct Character {
    std::uint32_t codePoint = 0;
    float advanceX = 0;
    float advanceY = 0;
    float width = 0;
    float height = 0;
    float bearingLeft = 0;
    float bearingTop = 0;
    float u = 0;
};

// The glyphs of one face at one pixel size, in a single-channel texture laid out as one row with
// a blank column on each side of every glyph, so linear filtering never reads a neighbour.
class FontAtlas {
  public:
    FontAtlas(FT_Face face, int pixelSize, std::optional<std::vector<std::uint32_t>> extraCodePoints = std::nullopt);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    void buildAtlas(const std::vector<std::uint32_t>& codePoints);
    // Rebuilds the whole atlas with the code point added: records and texture coordinates taken
    // before are stale afterwards.
    const Character* appendChar(std::uint32_t codePoint);

    // The glyph of a code point, appending it when the atlas lacks it. Null when it draws
    // nothing: a control character, one the face has no glyph for, or one that failed to load.
    const Character* getCharacter(std::uint32_t codePoint);

    // Kerning between two code points in whole pixels at the face's current pixel size.
    float kerning(std::uint32_t left, std::uint32_t right) const;
    // The face is shared by every atlas of a font: whoever measures with it selects the size.
    void selectPixelSize() const;

    GLuint getTexture() const { return texture; }
    int getWidth() const { return atlasWidth; }
    int getHeight() const { return atlasHeight; }
    int getPixelSize() const { return pixelSize; }
    std::uint32_t getGlyphTableLength() const { return static_cast<std::uint32_t>(glyphTable.size()); }

    // Code points from here on live only in the hash map, so one far code point does not grow
    // the direct table without bound; it covers the one- and two-byte UTF-8 range.
    static constexpr std::uint32_t directTableLimit = 0x800;

  private:
    bool loadGlyph(std::uint32_t codePoint) const;
    const Character* findLoaded(std::uint32_t codePoint) const;
    void measure(const std::vector<std::uint32_t>& codePoints, std::uint32_t& largestCodePoint);
    void allocateTexture() const;
    void resetLookup(std::uint32_t largestCodePoint);
    void placeGlyph(std::uint32_t codePoint, int x);

    FT_Face face;
    FT_GlyphSlot glyphSlot;
    GLuint texture = 0;
    std::unordered_map<std::uint32_t, Character> characters;
    std::vector<std::uint32_t> codePoints;
    std::vector<Character> glyphTable;
    int atlasWidth = 0;
    int atlasHeight = 0;
    int pixelSize;
    // Code points the face lacks or cannot load, remembered so they are not retried every frame.
    std::unordered_set<std::uint32_t> unloadable;
};
