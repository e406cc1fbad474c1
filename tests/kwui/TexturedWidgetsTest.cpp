#include "TestTexture.h"
#include "fixtures/GlTest.h"
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Button.h"
#include "kwui/Icon.h"
#include "kwui/Widget.h"

#include <gtest/gtest.h>

namespace {

using kwui::Constraints;

class TexturedWidgets : public korvid::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        texture = korvid::test::squareTexture(32);
        ASSERT_TRUE(texture->loaded);
    }

    std::shared_ptr<gfx::Texture> texture;
    korvid::test::RecordingDrawApi recorder;
};

TEST_F(TexturedWidgets, TextureSizeIsScaledAndClamped) {
    kwui::Widget widget;
    widget.setTexture(texture);
    EXPECT_EQ(widget.layout(Constraints{0, 0, 40, 100}, 1.5f), glm::vec2(40, 48));
    // The override comes before the texture.
    widget.sizeOverride = Constraints{10, 10, 10, 10};
    widget.dirty = true;
    EXPECT_EQ(widget.layout(Constraints{0, 0, 40, 100}, 1.5f), glm::vec2(15, 15));
}

TEST_F(TexturedWidgets, TextureLiesOverTheBackgroundOnOneLayer) {
    kwui::Widget widget;
    widget.setTexture(texture);
    widget.setBackgroundColor(glm::vec4(0.2f));
    widget.setZOrder(6);
    widget.layout(Constraints{0, 0, 100, 100}, 1.0f);
    widget.draw({10, 10}, recorder.params);
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].kind, gfx::api::Type::coloredTris);
    const auto& picture = recorder.commands[1];
    EXPECT_EQ(picture.kind, gfx::api::Type::texturedRect);
    EXPECT_EQ(picture.layer, 6u);
    EXPECT_EQ(recorder.commands[0].layer, 6u);
    EXPECT_EQ(picture.rect, glm::vec4(10, 10, 32, 32));
    EXPECT_EQ(picture.texture, texture->textureId);
    EXPECT_FALSE(picture.grayscale);
    // Alpha 0 keeps the texture's own colours.
    EXPECT_EQ(picture.color, glm::vec4(0));
}

TEST_F(TexturedWidgets, ButtonTintsItsTextureWithTheStateColour) {
    kwui::Button button;
    button.setTexture(texture);
    button.setBackgroundColor(glm::vec4(1));
    button.active = true;
    button.layout(Constraints{0, 0, 100, 100}, 1.0f);
    button.draw({0, 0}, recorder.params);
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0].kind, gfx::api::Type::texturedRect);
    EXPECT_EQ(recorder.commands[0].color, glm::vec4(0.15f, 0.56f, 0.07f, 1));
    EXPECT_EQ(recorder.commands[0].rect, glm::vec4(0, 0, 32, 32));
}

TEST_F(TexturedWidgets, IconDrawsItsTintWithFullAlphaAndNeverItsBackground) {
    kwui::Icon icon(texture);
    icon.color = glm::vec3(0.15f, 0.56f, 0.07f);
    icon.setBackgroundColor(glm::vec4(1));
    icon.setZOrder(2);
    icon.layout(Constraints{0, 0, 100, 100}, 0.5f);
    icon.draw({4, 4}, recorder.params);
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0].color, glm::vec4(0.15f, 0.56f, 0.07f, 1));
    EXPECT_EQ(recorder.commands[0].rect, glm::vec4(4, 4, 16, 16));
    EXPECT_EQ(recorder.commands[0].layer, 2u);

    recorder.commands.clear();
    icon.setVisibility(false);
    icon.draw({4, 4}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
}

} // namespace
