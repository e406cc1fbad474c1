/*
 * Renders the glyphs of a FreeType face into one row of a texture and finds them again by code
 * point. getCharacter answers from what is loaded; a miss the face can serve goes to appendChar,
 * which runs buildAtlas over the old code points plus the new one. buildAtlas walks its list
 * twice, first to size the texture, then to upload bitmaps and record metrics. Each load
 * overwrites the face's single glyph slot, so a glyph must be used before the next load, with this
 * atlas's pixel size selected beforehand.
 */
#include "gfx/FontAtlas.h"

#include "foundation/Logger.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::uint32_t lastCodePoint = 0x10FFFF;

// The extra code points come first, then 96 from 32 to 127 and 96 from 160 to 255. One that
// appears twice takes two places in the texture, and the later record wins.
std::vector<std::uint32_t> defaultCodePoints(std::optional<std::vector<std::uint32_t>> extra) {
    std::vector<std::uint32_t> list = extra ? std::move(*extra) : std::vector<std::uint32_t>{};
    for (std::uint32_t codePoint = 32; codePoint <= 127; ++codePoint) {
        list.push_back(codePoint);
    }
    for (std::uint32_t codePoint = 160; codePoint <= 255; ++codePoint) {
        list.push_back(codePoint);
    }
    return list;
}

bool isControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// Asked once: it does not change while the context lives.
GLint maxTextureSize() {
    static const GLint size = [] {
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        return value;
    }();
    return size;
}

// Glyph rows are one byte a pixel without padding. At GL's default alignment of 4, a glyph 5
// pixels wide would be read at 8 bytes a row and come out sheared. Later uploads rely on the
// binding left here.
void bindForUpload(GLuint texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

} // namespace

FontAtlas::FontAtlas(FT_Face face, int pixelSize, std::optional<std::vector<std::uint32_t>> extraCodePoints)
    : face(face), glyphSlot(face->glyph), pixelSize(pixelSize) {
    // Cast to FreeType's unsigned size, 0 or less would ask for a glyph of about 4e9 pixels.
    if (pixelSize < 1) {
        // Thrown before the texture is made: a constructor that throws gets no destructor call to
        // delete it.
        throw std::invalid_argument("A glyph atlas needs a pixel size of at least 1");
    }
    std::vector<std::uint32_t> list = defaultCodePoints(std::move(extraCodePoints));
    selectPixelSize();
    glGenTextures(1, &texture);
    bindForUpload(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    buildAtlas(list);
}

FontAtlas::~FontAtlas() {
    glDeleteTextures(1, &texture);
}

void FontAtlas::selectPixelSize() const {
    // A width of 0 makes FreeType use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
}

bool FontAtlas::loadGlyph(std::uint32_t codePoint) const {
    return FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0;
}

// The list must not be the member codePoints, which resetLookup clears before the second walk.
void FontAtlas::buildAtlas(const std::vector<std::uint32_t>& list) {
    std::uint32_t largestCodePoint = 0;
    measure(list, largestCodePoint);
    allocateTexture();
    resetLookup(largestCodePoint);
    int x = 0;
    for (std::uint32_t codePoint : list) {
        if (!loadGlyph(codePoint)) {
            continue;
        }
        placeGlyph(codePoint, x);
        // The step must equal the one in measure. Glyphs 5 and 7 wide start at x 0 and 7, fill
        // columns 1 to 5 and 8 to 14, and give an atlas 16 wide.
        x += static_cast<int>(glyphSlot->bitmap.width) + 2;
        codePoints.push_back(codePoint);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
}

void FontAtlas::measure(const std::vector<std::uint32_t>& list, std::uint32_t& largestCodePoint) {
    atlasWidth = 0;
    atlasHeight = 0;
    for (std::uint32_t codePoint : list) {
        if (!loadGlyph(codePoint)) {
            logger::log(logger::Level::warn, "font-atlas", "Failed loading character {}", codePoint);
            unloadable.insert(codePoint);
            continue;
        }
        atlasWidth += static_cast<int>(glyphSlot->bitmap.width) + 2;
        // Every glyph starts at row 0, so the tallest bitmap sets the height.
        atlasHeight = std::max(atlasHeight, static_cast<int>(glyphSlot->bitmap.rows));
        largestCodePoint = std::max(largestCodePoint, codePoint);
    }
    // The build goes on after this warning, so the metrics are still recorded.
    if (atlasWidth > maxTextureSize()) {
        logger::log(logger::Level::warn, "font-atlas",
                    "Atlas of pixel size {} is {} pixels wide, more than the {} the GL allows: "
                    "its text will not show",
                    pixelSize, atlasWidth, maxTextureSize());
    }
}

void FontAtlas::allocateTexture() const {
    bindForUpload(texture);
    // Cleared: scaled text filters across the rows below shorter glyphs and the gaps between them,
    // which no glyph writes.
    const std::vector<unsigned char> cleared(
        static_cast<std::size_t>(atlasWidth) * static_cast<std::size_t>(atlasHeight), 0);
    // New storage under the same texture name: an id taken from getTexture() stays good after an
    // append.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, cleared.data());
}

void FontAtlas::resetLookup(std::uint32_t largestCodePoint) {
    // A largest code point of 255 gives 256 entries; 0x20AC is capped at 0x7FF and gives 2048.
    std::size_t wanted = std::min(largestCodePoint, directTableLimit - 1) + 1;
    if (glyphTable.size() < wanted) {
        glyphTable.resize(wanted);
    }
    // A blank record has code point 0, which findLoaded reads as an empty entry.
    std::fill(glyphTable.begin(), glyphTable.end(), Character{});
    characters.clear();
    codePoints.clear();
}

void FontAtlas::placeGlyph(std::uint32_t codePoint, int x) {
    const FT_Bitmap& bitmap = glyphSlot->bitmap;
    const auto width = static_cast<int>(bitmap.width);
    const auto rows = static_cast<int>(bitmap.rows);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x + 1, 0, width, rows, GL_RED, GL_UNSIGNED_BYTE, bitmap.buffer);

    // FreeType's advances are in 64ths of a pixel, so 832 >> 6 is 13 pixels. For a glyph placed at
    // x 7 in an atlas 16 wide, u is 8 / 16 = 0.5.
    const Character character{
        .codePoint = codePoint,
        .advanceX = static_cast<float>(glyphSlot->advance.x >> 6),
        .advanceY = static_cast<float>(glyphSlot->advance.y >> 6),
        .width = static_cast<float>(width),
        .height = static_cast<float>(rows),
        .bearingLeft = static_cast<float>(glyphSlot->bitmap_left),
        .bearingTop = static_cast<float>(glyphSlot->bitmap_top),
        .u = static_cast<float>(x + 1) / static_cast<float>(atlasWidth),
    };
    // The map holds every placed glyph; the table repeats the low ones for lookup by index.
    characters[codePoint] = character;
    if (codePoint < glyphTable.size()) {
        glyphTable[codePoint] = character;
    }
}

const Character* FontAtlas::appendChar(std::uint32_t codePoint) {
    if (unloadable.contains(codePoint)) {
        return nullptr;
    }
    // Another atlas of the same face may have selected its own size since. The trial load then
    // keeps a failing code point from costing a rebuild.
    selectPixelSize();
    if (!loadGlyph(codePoint)) {
        logger::log(logger::Level::warn, "font-atlas", "Append failed: failed loading character {}", codePoint);
        unloadable.insert(codePoint);
        return nullptr;
    }
    std::vector<std::uint32_t> extended = codePoints;
    extended.push_back(codePoint);
    buildAtlas(extended);
    return findLoaded(codePoint);
}

const Character* FontAtlas::findLoaded(std::uint32_t codePoint) const {
    if (codePoint < glyphTable.size()) {
        const Character& entry = glyphTable[codePoint];
        // The test against 0 is needed because an empty entry would otherwise pass for code point
        // 0.
        return entry.codePoint == codePoint && codePoint != 0 ? &entry : nullptr;
    }
    auto found = characters.find(codePoint);
    return found != characters.end() ? &found->second : nullptr;
}

const Character* FontAtlas::getCharacter(std::uint32_t codePoint) {
    if (const Character* loaded = findLoaded(codePoint)) {
        return loaded;
    }
    if (codePoint > lastCodePoint || isControl(codePoint) || unloadable.contains(codePoint)) {
        return nullptr;
    }
    // Without this the face would render its missing-glyph box.
    if (FT_Get_Char_Index(face, codePoint) == 0) {
        unloadable.insert(codePoint);
        return nullptr;
    }
    return appendChar(codePoint);
}

float FontAtlas::kerning(std::uint32_t left, std::uint32_t right) const {
    if (!FT_HAS_KERNING(face)) {
        return 0.0f;
    }
    FT_Vector kerning{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &kerning);
    // Default mode gives grid-fitted distances in 64ths of a pixel: -128 becomes -2, which moves
    // the pair closer.
    return static_cast<float>(kerning.x >> 6);
}
