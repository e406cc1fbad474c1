/*
 * Loads images into gfx::Texture and compares what OpenGL holds with the pixels that went in.
 * Small pictures are made in memory, encoded as PNG, loaded from bytes or from a file, and read
 * back as raw rows. Because every byte of the pattern is known, wrong row order, padding or
 * channel counts show as a plain difference. Refused images are recognised by their log message,
 * and the wrap mode by drawing the texture and reading one pixel.
 */
#include "gfx/Texture.h"
#include "fixtures/GlTest.h"
#include "foundation/TemporaryFolder.h"
#include "gfx/FBO.h"
#include "gfx/font/TestFonts.h"
#include "gfx/shader/QuadRender.h"

// stb's PNG writer itself comes with simhost's library, which writes the screenshots.
#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixels given top row first, as an image file stores them.
Bytes encodePng(int width, int height, int channels, const Bytes& pixels) {
    Bytes png;
    // The encoder hands its output to a callback with a plain context pointer, so the lambda
    // captures nothing and appends to the vector passed as context. The last argument is the
    // distance between rows: here they follow each other without padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            auto* bytes = static_cast<std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width, height, channels, pixels.data(), width * channels);
    return png;
}

Bytes patternOf(int width, int height, int channels) {
    Bytes pixels(static_cast<std::size_t>(width * height * channels));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // 37 is odd, so the values modulo 256 repeat only after 256 bytes: 11, 48, 85 and so on.
        // In smaller images each byte is unique, and a shifted or swapped one cannot go unnoticed.
        pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return pixels;
}

// Level 0 of a texture, row 0 (v = 0) first.
Bytes textureRows(const gfx::Texture& texture) {
    Bytes pixels(static_cast<std::size_t>(texture.width * texture.height * texture.channels));
    // With the default alignment of 4, rows of 15 bytes would be written 16 apart and overrun the
    // tightly sized vector. The setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture.textureId, 0, texture.format, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()),
                      pixels.data());
    return pixels;
}

Bytes flipRows(const Bytes& pixels, int width, int height, int channels) {
    Bytes flipped(pixels.size());
    std::size_t row = static_cast<std::size_t>(width * channels);
    for (int y = 0; y < height; ++y) {
        // Row y lands at height - 1 - y: with three rows, 0 and 2 change places and 1 stays.
        std::copy_n(pixels.begin() + y * row, row, flipped.begin() + (height - 1 - y) * row);
    }
    return flipped;
}

gfx::Texture fromMemory(const Bytes& png, bool flip, gfx::Texture::WrapMode wrap = gfx::Texture::clampToEdge) {
    // Format 0 leaves the choice to the texture, which takes it from the image's channel count.
    return gfx::Texture(png.data(), static_cast<int>(png.size()), 0, flip, wrap);
}

class TextureTest : public korvid::test::GlTest {};

// An image's channel count and the OpenGL format the texture must choose for it.
struct ChannelCase {
    int channels;
    GLenum format;
};

TEST_F(TextureTest, UploadsEachChannelCountUnskewedAndUprightWhenFlipped) {
    // 5 pixels a row: no channel count gives rows of a multiple of 4 bytes.
    constexpr int width = 5;
    constexpr int height = 3;
    for (ChannelCase testCase : {ChannelCase{1, GL_RED}, ChannelCase{3, GL_RGB}, ChannelCase{4, GL_RGBA}}) {
        SCOPED_TRACE(testCase.channels);
        // One channel gives rows of 5 bytes and three give 15. An upload with an alignment of 4
        // would step 8 and 16 bytes instead and skew the picture.
        Bytes image = patternOf(width, height, testCase.channels);
        Bytes png = encodePng(width, height, testCase.channels, image);

        gfx::Texture upright(png.data(), static_cast<int>(png.size()), 0, true, gfx::Texture::clampToEdge);
        ASSERT_TRUE(upright.loaded);
        EXPECT_EQ(upright.format, testCase.format);
        EXPECT_EQ(upright.channels, testCase.channels);
        // OpenGL's row 0 is at the bottom while the image begins at the top, so an upright texture
        // holds the rows in reverse.
        EXPECT_EQ(textureRows(upright), flipRows(image, width, height, testCase.channels));

        gfx::Texture asStored(png.data(), static_cast<int>(png.size()), 0, false, gfx::Texture::clampToEdge);
        EXPECT_EQ(textureRows(asStored), image);
    }
}

TEST_F(TextureTest, LoadsFromAFileAndKeepsTheCallersUnpackAlignment) {
    korvid::test::TemporaryFolder folder;
    std::string path = (folder.path() / "picture.png").string();
    Bytes image = patternOf(7, 2, 3);
    stbi_write_png(path.c_str(), 7, 2, 3, image.data(), 7 * 3);

    // An unusual alignment the constructor cannot upload with: rows of 21 bytes would be taken as
    // 24. It has to set its own and then put the caller's 8 back.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    gfx::Texture texture(path.c_str(), GL_RGB, false, gfx::Texture::repeat);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Reset before the checks, since a failing ASSERT leaves the function at once and the 8 would
    // reach later cases.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    EXPECT_EQ(alignment, 8);
    ASSERT_TRUE(texture.loaded);
    EXPECT_EQ(texture.width, 7);
    EXPECT_EQ(texture.height, 2);
    EXPECT_EQ(textureRows(texture), image);
}

// Input for one refused image, with a part of the message it must leave in the log.
struct RefusedCase {
    const char* label;
    Bytes bytes;
    GLenum format;
    const char* logged;
};

TEST_F(TextureTest, ImagesThatCannotBeUploadedStayNotLoadedAndAreLogged) {
    // In the third entry GL_RGBA would read 2 x 2 x 4 = 16 bytes from an image that has 12. The
    // last is one pixel wider than 16384, so it needs an OpenGL whose limit is not higher than
    // that.
    const std::array<RefusedCase, 4> cases{{
        {"not an image", Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 0, "cannot decode image from memory"},
        {"grey and alpha", encodePng(2, 2, 2, patternOf(2, 2, 2)), 0, "cannot upload an image of 2 channels"},
        {"format reads more channels", encodePng(2, 2, 3, patternOf(2, 2, 3)), GL_RGBA,
         "cannot upload an image of 3 channels"},
        {"wider than GL allows", encodePng(16385, 1, 1, Bytes(16385, 200)), 0, "exceeds the largest texture size"},
    }};
    for (const RefusedCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // The log also holds messages from earlier cases, so only the increase counts: exactly one
        // new message for each refusal.
        std::size_t before = korvid::test::countOf(korvid::test::logText(), testCase.logged);
        gfx::Texture texture(testCase.bytes.data(), static_cast<int>(testCase.bytes.size()), testCase.format, false,
                             gfx::Texture::clampToEdge);
        EXPECT_FALSE(texture.loaded);
        // A refused texture still has a name, so loaded is what tells whether it holds an image.
        EXPECT_NE(texture.textureId, 0u);
        EXPECT_EQ(korvid::test::countOf(korvid::test::logText(), testCase.logged), before + 1);
    }
}

// Draws a texture over a 64 x 64 frame buffer with u running from 0 to 2 and reads the pixel
// at u = 1.27, where repeating and clamping differ.
Bytes sampledPastTheEdge(const gfx::Texture& texture) {
    // Program and vertex array are made on the first call, which needs a current context, and are
    // used again by later calls.
    static std::shared_ptr<gfx::shader::QuadRender> program = std::make_shared<gfx::shader::QuadRender>();
    static GLuint vao = [] {
        // Two triangles of three x, y corners each, which together cover the whole of clip space.
        const std::array<float, 12> corners{-1, -1, -1, 1, 1, -1, 1, -1, -1, 1, 1, 1};
        GLuint array = 0;
        GLuint buffer = 0;
        glGenVertexArrays(1, &array);
        glGenBuffers(1, &buffer);
        glBindVertexArray(array);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
        return array;
    }();
    std::shared_ptr<FBO> target;
    // Single-sampled, so that the pixel can be read back directly.
    FBO::SyncFboDimension(target, {true, false, false, GL_RGBA8, 0, 0}, 64, 64);
    target->bind();
    program->use(nullptr);
    program->setUniform("uTexture", texture.textureId);
    program->setUniform("uTexCoordMultiplier", glm::vec2(2.0f, 1.0f));
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    glUseProgram(0);
    // The centre of pixel 40 lies at 40.5 / 64 x 2 = 1.266. Repeating turns that into 0.266, in
    // the left half of the image; clamping stays at the right edge.
    Bytes pixel = korvid::test::readPixels(target->getId(), 40, 32, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixel;
}

TEST_F(TextureTest, RepeatWrapsTheImageWhereClampToEdgeStretchesItsLastColumn) {
    // Left half red, right half blue.
    Bytes image(4 * 4 * 3);
    for (int i = 0; i < 16; ++i) {
        // i % 4 is the column: pixel 5 is in column 1 and sets byte 15, its red; pixel 6 is in
        // column 2 and sets byte 20, its blue.
        image[i * 3 + ((i % 4) < 2 ? 0 : 2)] = 255;
    }
    Bytes png = encodePng(4, 4, 3, image);
    EXPECT_EQ(sampledPastTheEdge(fromMemory(png, true, gfx::Texture::repeat)), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(sampledPastTheEdge(fromMemory(png, true, gfx::Texture::clampToEdge)), (Bytes{0, 0, 255, 255}));
}

} // namespace
