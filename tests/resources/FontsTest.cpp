/*
 * Opens two fonts in an OpenGL context and checks, through FreeType's own handle, that each is the
 * intended Roboto style, is shared between calls and gives an atlas with a texture and the
 * characters asked of it.
 */
#include "fixtures/GlTest.h"

#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class FontsTest : public korvid::test::GlTest {};

struct Face {
    const char* what;
    std::function<std::shared_ptr<GLFont>()> font;
    const char* styleName;
};

TEST_F(FontsTest, EachFaceOpensOnceAsTheRightRobotoStyleAndDrawsText) {
    const Face faces[] = {
        {"title", korvid::ui::Fonts::title, "Bold Italic"},
        {"normal", korvid::ui::Fonts::normal, "Medium Italic"},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(face.what);
        std::shared_ptr<GLFont> font = face.font();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(face.font(), font) << "made again instead of shared";
        FT_Face handle = font->getFaceHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(std::string(handle->family_name), "Roboto");
        EXPECT_EQ(std::string(handle->style_name), face.styleName);

        auto atlas = font->getAtlas(16);
        ASSERT_NE(atlas, nullptr);
        EXPECT_NE(atlas->getTexture(), 0u);
        EXPECT_GT(atlas->getWidth(), 0);
        EXPECT_GT(atlas->getHeight(), 0);
        // The range covers the literal's whole array, its terminating zero included, which is no
        // character to look up.
        for (char32_t codePoint : U"Korvid<>&é") {
            if (codePoint != 0) {
                EXPECT_NE(atlas->getCharacter(codePoint), nullptr) << static_cast<std::uint32_t>(codePoint);
            }
        }
    }
    EXPECT_NE(korvid::ui::Fonts::title(), korvid::ui::Fonts::normal());
}

} // namespace
