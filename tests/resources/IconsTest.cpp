/*
 * Checks the compiled-in icons in two ways: decoded straight from their PNG bytes, then loaded
 * into OpenGL textures and read back. Both paths feed RGBA pixels to the same count, which asks
 * that whatever shows is pure white, in the textures at each mipmap level down to a side of four.
 * Two lopsided icons also show, by where their alpha lies, that the picture stands upright once it
 * is a texture.
 */
#include "fixtures/GlTest.h"

#include "gfx/Texture.h"
#include "resources/icons/Icons.h"

// The decoder itself comes with the graphics library.
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CompiledIcon {
    const char* name;
    const unsigned char* data;
    // A reference, so the size is read when a test uses it and the table does not depend on when
    // the size variables get their values.
    const int& byteCount;
    int side;
};

const CompiledIcon icons[] = {
    {"presets_01_png", presets_01_png, presets_01_png_size, korvid::icons::iconSize},
    {"depth_of_field_10_png", depth_of_field_10_png, depth_of_field_10_png_size, korvid::icons::iconSize},
    {"field_of_view_02_png", field_of_view_02_png, field_of_view_02_png_size, korvid::icons::iconSize},
    {"colors_02_png", colors_02_png, colors_02_png_size, korvid::icons::iconSize},
    {"effects_01_png", effects_01_png, effects_01_png_size, korvid::icons::iconSize},
    {"target_png", target_png, target_png_size, 256},
    {"ok_png", ok_png, ok_png_size, korvid::icons::iconSize},
    {"cancel_png", cancel_png, cancel_png_size, korvid::icons::iconSize},
};

struct AlphaCounts {
    int transparent = 0;
    int opaque = 0;
    int partial = 0;
    int colouredNotWhite = 0;
};

// RGBA pixels; a pixel that shows anything must be white, or a tint or a smaller mipmap level
// darkens the edge.
AlphaCounts countAlpha(const std::uint8_t* pixels, std::size_t pixelCount) {
    AlphaCounts counts;
    for (std::size_t index = 0; index < pixelCount; ++index) {
        const std::uint8_t* pixel = pixels + index * 4;
        const std::uint8_t alpha = pixel[3];
        // Each comparison adds 0 or 1, and a pixel falls into exactly one of the first three
        // counts. The fourth is separate: (0, 0, 0, 0) is only transparent, while (254, 255, 255,
        // 1) is both partial and not white.
        counts.transparent += alpha == 0;
        counts.opaque += alpha == 255;
        counts.partial += alpha > 0 && alpha < 255;
        counts.colouredNotWhite += alpha > 0 && (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255);
    }
    return counts;
}

TEST(IconsTest, EachIconIsAnRgbaPngOfItsSizeWhiteWithAnAntiAliasedShapeInAlpha) {
    // The flag is global to stb_image, so it is set here and not taken over from whatever ran
    // before.
    stbi_set_flip_vertically_on_load(false);
    for (const CompiledIcon& icon : icons) {
        SCOPED_TRACE(icon.name);
        int width = 0;
        int height = 0;
        int channels = 0;
        // The 0 asks for the channels the file itself has; asking for 4 would have stb_image add
        // an alpha channel and hide a PNG without one.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(icon.data, icon.byteCount, &width, &height, &channels, 0), stbi_image_free);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(channels, 4);
        EXPECT_EQ(width, icon.side);
        EXPECT_EQ(height, icon.side);
        // `EXPECT_EQ` lets the test go on, and `countAlpha` steps four bytes a pixel, so with
        // fewer channels it would read past the end of the buffer.
        if (channels != 4) {
            continue;
        }

        const AlphaCounts counts = countAlpha(pixels.get(), static_cast<std::size_t>(width) * height);
        EXPECT_EQ(counts.colouredNotWhite, 0);
        EXPECT_GT(counts.opaque, 0);
        EXPECT_GT(counts.transparent, 0);
        // Edges drawn by coverage, not a hard cut.
        EXPECT_GT(counts.partial, 0);
    }
}

// Level `level` of a texture, row 0 (the bottom of the picture once flipped) first.
Bytes textureLevel(const gfx::Texture& texture, int level, int& width, int& height) {
    glGetTextureLevelParameteriv(texture.textureId, level, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture.textureId, level, GL_TEXTURE_HEIGHT, &height);
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    // Rows must follow one another without padding, as the buffer's size and the index arithmetic
    // of the callers assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture.textureId, level, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()),
                      pixels.data());
    return pixels;
}

// Alpha summed over the rows of the lower half of a texture minus that of the upper half.
long lowerMinusUpperAlpha(const Bytes& pixels, int width, int height) {
    long difference = 0;
    for (int row = 0; row < height; ++row) {
        // With an odd height the middle row counts for neither half: of 5 rows, 0 and 1 add, 2 is
        // left out, 3 and 4 subtract.
        const int sign = row < height / 2 ? 1 : row >= height - height / 2 ? -1 : 0;
        for (int column = 0; column < width; ++column) {
            difference += sign * pixels[(static_cast<std::size_t>(row) * width + column) * 4 + 3];
        }
    }
    return difference;
}

class IconTextureTest : public korvid::test::GlTest {};

TEST_F(IconTextureTest, LoadedAsTheOverlayDoesIconsStandUprightAndStayWhiteInEveryMipmapLevel) {
    for (const CompiledIcon& icon : icons) {
        SCOPED_TRACE(icon.name);
        gfx::Texture texture(icon.data, icon.byteCount, 0, true, gfx::Texture::clampToEdge);
        ASSERT_TRUE(texture.loaded);
        EXPECT_EQ(texture.width, icon.side);
        EXPECT_EQ(texture.height, icon.side);
        EXPECT_EQ(texture.format, static_cast<GLenum>(GL_RGBA));
        // For a side of 256 this visits levels 0 to 6, the last one 4 pixels wide.
        for (int level = 0; (icon.side >> level) >= 4; ++level) {
            SCOPED_TRACE(level);
            int width = 0;
            int height = 0;
            const Bytes pixels = textureLevel(texture, level, width, height);
            EXPECT_EQ(countAlpha(pixels.data(), pixels.size() / 4).colouredNotWhite, 0);
        }
    }

    // Shapes heavier at one end: the drop's round body sits low, the viewing angle opens upward.
    struct Upright {
        const unsigned char* data;
        const int& byteCount;
        bool heavierBelow;
    };
    // An upside-down texture would swap the halves and turn the sign of the difference. One icon
    // of each kind is used, so a sum that leans one way whatever the picture cannot pass.
    for (const Upright& icon : {Upright{colors_02_png, colors_02_png_size, true},
                                Upright{field_of_view_02_png, field_of_view_02_png_size, false}}) {
        SCOPED_TRACE(icon.heavierBelow ? "drop" : "viewing angle");
        gfx::Texture texture(icon.data, icon.byteCount, 0, true, gfx::Texture::clampToEdge);
        int width = 0;
        int height = 0;
        const Bytes pixels = textureLevel(texture, 0, width, height);
        const long difference = lowerMinusUpperAlpha(pixels, width, height);
        EXPECT_TRUE(icon.heavierBelow ? difference > 0 : difference < 0) << difference;
    }
}

} // namespace
