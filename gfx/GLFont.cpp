/*
 * Opens a font face from memory or a file and hands out one shared glyph atlas per pixel size,
 * built on first request. Both constructors start FreeType first, because a face is opened inside
 * a library. Loading another font swaps the face and forgets the atlases made from the old one; a
 * failure to open is thrown.
 */
#include "gfx/GLFont.h"

#include "foundation/Logger.h"

#include <stdexcept>
#include <utility>

namespace {

// FreeType's FT_Err_Unknown_File_Format.
constexpr FT_Error unknownFileFormat = 2;

} // namespace

GLFont::GLFont(const unsigned char* fontData, std::uint64_t byteCount,
               std::optional<std::vector<std::uint32_t>> extraCodePoints)
    : extraCodePoints(std::move(extraCodePoints)) {
    initFreeType();
    setFontData(fontData, byteCount);
}

GLFont::GLFont(const char* fontFilePath, std::optional<std::vector<std::uint32_t>> extraCodePoints)
    : extraCodePoints(std::move(extraCodePoints)) {
    initFreeType();
    setFontFile(fontFilePath);
}

// Members go in reverse order of declaration: atlases, then face, then library.
GLFont::~GLFont() = default;

void GLFont::initFreeType() {
    FT_Library opened = nullptr;
    lastError = FT_Init_FreeType(&opened);
    if (lastError != 0) {
        throw std::runtime_error("Failed to initialize FreeType");
    }
    library.reset(opened);
}

void GLFont::setFontData(const unsigned char* fontData, std::uint64_t byteCount) {
    FT_Face opened = nullptr;
    // Opened into a local first, so a failure leaves the previous face and its atlases in place.
    lastError = FT_New_Memory_Face(library.get(), fontData, static_cast<FT_Long>(byteCount), 0, &opened);
    if (lastError == unknownFileFormat) {
        throw std::runtime_error("Failed initializing font: unknown font format");
    }
    if (lastError != 0) {
        throw std::runtime_error("Failed initializing font");
    }
    // The atlases hold the raw face pointer, so they are dropped before the reset releases it.
    atlases.clear();
    face.reset(opened);
}

void GLFont::setFontFile(const char* path) {
    fontFilePath = path;
    FT_Face opened = nullptr;
    lastError = FT_New_Face(library.get(), path, 0, &opened);
    if (lastError == unknownFileFormat) {
        throw std::runtime_error("Failed to open font: unknown font format");
    }
    if (lastError != 0) {
        throw std::runtime_error("Failed to open font");
    }
    atlases.clear();
    face.reset(opened);
}

std::shared_ptr<FontAtlas> GLFont::getAtlas(int pixelSize) {
    if (pixelSize < 1) {
        if (refusedPixelSizes.insert(pixelSize).second) {
            logger::log(logger::Level::error, "font-atlas", "Refused a glyph atlas of pixel size {}: sizes start at 1",
                        pixelSize);
        }
        return nullptr;
    }
    auto found = atlases.find(pixelSize);
    if (found != atlases.end()) {
        return found->second;
    }
    // The extra code points are copied, not moved, because each later size needs them too.
    auto atlas = std::make_shared<FontAtlas>(face.get(), pixelSize, extraCodePoints);
    atlases.emplace(pixelSize, atlas);
    return atlas;
}
