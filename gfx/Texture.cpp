/*
 * Turns encoded image bytes into a mipmapped GL texture. Both constructors lead to decode, unless
 * the file cannot be read; it creates the texture name and has stb unpack the pixels, and
 * generateTexture then picks and checks the format and uploads. A failure on the way is logged and
 * leaves a name without an image, so loaded, not textureId, tells whether there is one. A GL
 * context must be current for construction and destruction.
 */
#include "gfx/Texture.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/GlStateGuards.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace gfx {

namespace {

struct PixelFormat {
    GLenum format;
    int channels;
};

// Unsized formats an image can be uploaded as, by the channel count they read.
constexpr std::array<PixelFormat, 3> pixelFormats{{{GL_RED, 1}, {GL_RGB, 3}, {GL_RGBA, 4}}};

// Returns 0 for a count without an entry, such as the 2 of a grey image with alpha; fitsUpload
// then turns it down, since format 0 counts as 0 channels.
GLenum formatForChannels(int channels) {
    for (const PixelFormat& entry : pixelFormats) {
        if (entry.channels == channels) {
            return entry.format;
        }
    }
    return 0;
}

int channelsOfFormat(GLenum format) {
    for (const PixelFormat& entry : pixelFormats) {
        if (entry.format == format) {
            return entry.channels;
        }
    }
    return 0;
}

struct StbiFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

} // namespace

Texture::Texture(const std::filesystem::path& file, GLenum format, bool flipVertically, WrapMode wrapMode) {
    // stb would open the file by a narrow name; the project reads it by its real one.
    const std::optional<std::string> bytes = util::ReadFileBytes(file);
    const std::string source = util::Utf8FromPath(file);
    // stb takes the length as an int, so a larger file is refused here rather than mangled by the
    // cast below.
    if (!bytes || bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        glGenTextures(1, &textureId);
        logger::log(logger::Level::warn, "texture", "cannot read image {}", source);
        return;
    }
    decode(reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()), source, format,
           flipVertically, wrapMode);
}

Texture::Texture(const unsigned char* bytes, int byteCount, GLenum format, bool flipVertically, WrapMode wrapMode) {
    decode(bytes, byteCount, "from memory", format, flipVertically, wrapMode);
}

void Texture::decode(const unsigned char* bytes, int byteCount, const std::string& source, GLenum format,
                     bool flipVertically, WrapMode wrapMode) {
    glGenTextures(1, &textureId);
    // The flip setting is global to stb and outlasts a load, so it is set every time.
    stbi_set_flip_vertically_on_load(flipVertically);
    unsigned char* pixels = stbi_load_from_memory(bytes, byteCount, &width, &height, &channels, 0);
    if (pixels == nullptr) {
        logger::log(logger::Level::warn, "texture", "cannot decode image {}: {}", source, stbi_failure_reason());
    }
    // A null pointer is passed on too; generateTexture returns before uploading anything.
    generateTexture(pixels, format, wrapMode);
}

Texture::~Texture() {
    // The name exists whether or not an image arrived.
    glDeleteTextures(1, &textureId);
}

bool Texture::generateTexture(unsigned char* pixels, GLenum uploadFormat, WrapMode wrapMode) {
    std::unique_ptr<unsigned char, StbiFree> ownedPixels(pixels);
    if (!ownedPixels) {
        return loaded;
    }
    format = uploadFormat != 0 ? uploadFormat : formatForChannels(channels);
    if (!fitsUpload(format)) {
        return loaded;
    }
    upload(ownedPixels.get(), wrapMode);
    loaded = true;
    return loaded;
}

// The match must be exact: a 3-channel image asked for as GL_RGBA is refused, and so is a
// 4-channel one as GL_RGB, whose pixels would be read out of step.
bool Texture::fitsUpload(GLenum uploadFormat) const {
    // A format reading more channels than the image has would read past the pixels.
    if (channelsOfFormat(uploadFormat) != channels) {
        logger::log(logger::Level::warn, "texture", "cannot upload an image of {} channels as pixel format {:#x}",
                    channels, uploadFormat);
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        logger::log(logger::Level::warn, "texture", "image of {}x{} exceeds the largest texture size {}", width, height,
                    maxSize);
        return false;
    }
    return true;
}

void Texture::upload(const unsigned char* pixels, WrapMode wrapMode) const {
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (wrapMode == clampToEdge || wrapMode == repeat) {
        GLint wrap = wrapMode == clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Decoded rows are tightly packed.
    ScopedUnpackAlignment tightRows(1);
    // At alignment 4 a row of five RGB pixels, 15 bytes, would be stepped over as 16, shifting
    // each further row by one more byte.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // The minifying filter reads mipmaps, so without these levels the texture would be incomplete
    // and could not be sampled properly.
    glGenerateMipmap(GL_TEXTURE_2D);
}

} // namespace gfx
