/*
 * Covers how a font is opened, from a file or from bytes in memory, and how it hands out atlases
 * by pixel size. Construction failures are turned into strings and compared with the exact
 * message. Refused sizes are checked through both the null result and the number of lines in the
 * log.
 */
#include "TestFonts.h"
#include "fixtures/GlTest.h"

#include "gfx/GLFont.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Yields an empty vector when the file cannot be opened.
std::vector<unsigned char> fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Catches std::runtime_error only; an exception of another type escapes and fails the test.
std::string constructionError(const auto& construct) {
    try {
        construct();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

class GLFontTest : public korvid::test::GlTest {};

TEST_F(GLFontTest, FontFromMemoryGivesOneCachedAtlasPerPixelSize) {
    // Declared before the font and so destroyed after it: a FreeType memory face reads from the
    // caller's buffer without copying it.
    auto bytes = fileBytes(korvid::test::robotoPath);
    GLFont font(bytes.data(), bytes.size());
    auto atlas = font.getAtlas(18);
    EXPECT_EQ(font.getAtlas(18), atlas);
    EXPECT_NE(font.getAtlas(19), atlas);
    EXPECT_EQ(atlas->getPixelSize(), 18);
    EXPECT_NE(font.getFaceHandle(), nullptr);
    EXPECT_NE(atlas->getCharacter('g'), nullptr);
}

TEST_F(GLFontTest, FontThatCannotBeOpenedRaisesWithTheFormOfConstruction) {
    korvid::test::TemporaryFolder folder;
    std::string notAFont = (folder.path() / "not-a-font.ttf").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // font is opened.
    std::ofstream(notAFont) << "this is plain text, not a font";
    std::vector<unsigned char> text(4096, 'x');
    auto roboto = fileBytes(korvid::test::robotoPath);

    struct Case {
        const char* what;
        std::function<void()> construct;
        const char* message;
    };
    // The prefix tells bytes from a file, and only an unrecognised format adds a reason after it.
    const Case cases[] = {
        {"bytes of no font format", [&] { GLFont(text.data(), text.size()); },
         "Failed initializing font: unknown font format"},
        {"truncated font bytes", [&] { GLFont(roboto.data(), 64); }, "Failed initializing font"},
        {"file of no font format", [&] { GLFont(notAFont.c_str()); }, "Failed to open font: unknown font format"},
        {"missing file", [&] { GLFont((folder.path() / "missing.ttf").c_str()); }, "Failed to open font"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constructionError(c.construct), c.message) << c.what;
    }
}

// A size below 1 reaches FreeType as an unsigned size of about 4e9 pixels.
TEST_F(GLFontTest, PixelSizesBelowOneMakeNoAtlasAndAreLoggedOncePerFontAndSize) {
    korvid::test::logText();
    GLFont first(korvid::test::robotoPath);
    GLFont second(korvid::test::robotoPath);
    for (int pixelSize : {0, -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(pixelSize);
        EXPECT_EQ(first.getAtlas(pixelSize), nullptr);
        EXPECT_EQ(first.getAtlas(pixelSize), nullptr);
        EXPECT_EQ(second.getAtlas(pixelSize), nullptr);
        const std::string line = fmt::format("[font-atlas:error] Refused a glyph atlas of pixel size {}:", pixelSize);
        // Three requests give two lines: one for the first font, asked twice, and one for the
        // second.
        EXPECT_EQ(korvid::test::countOf(korvid::test::logText(), line), 2u);
    }
    EXPECT_NE(first.getAtlas(1), nullptr);
    // Built directly, the atlas reports a bad size by throwing, where getAtlas returns null.
    EXPECT_THROW(FontAtlas(first.getFaceHandle(), 0), std::invalid_argument);
}

} // namespace
