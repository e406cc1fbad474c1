#include "fixtures/Clipboard.h"
#include "fixtures/GlTest.h"
#include "fixtures/RecordingDrawApi.h"
#include "gfx/FontAtlas.h"
#include "gfx/GLFont.h"
#include "kwui/Container.h"
#include "kwui/Label.h"
#include "kwui/MouseResponsiveLabel.h"
#include "kwui/TextField.h"
#include "kwui/TextMeasure.h"

#include <XPLM.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kwui::Constraints;
using kwui::HandleResult;
using kwui::MouseBtnState;

constexpr const char* robotoPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
constexpr const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Constraints narrow{0, 0, 5, 5};
constexpr int down = xplm_DownFlag;
constexpr int control = xplm_ControlFlag;

class TextWidgets : public korvid::test::GlTest {
protected:
    static std::shared_ptr<GLFont> roboto() {
        static auto font = std::make_shared<GLFont>(robotoPath);
        return font;
    }
    static std::shared_ptr<GLFont> dejaVu() {
        static auto font = std::make_shared<GLFont>(dejaVuPath);
        return font;
    }
    // The glyphs' advances straight from the atlas of that pixel size.
    static float advances(GLFont& font, int pixelSize, const std::vector<std::uint32_t>& codePoints) {
        float width = 0;
        for (std::uint32_t codePoint : codePoints) {
            width += font.getAtlas(pixelSize)->getCharacter(codePoint)->advanceX;
        }
        return width;
    }

    korvid::test::RecordingDrawApi recorder;
};

TEST_F(TextWidgets, LabelIsMeasuredAtTheTruncatedScaledSizeWhateverItsConstraints) {
    kwui::Label label("Wé", roboto(), 16);
    EXPECT_EQ(label.layout(narrow, 1.5f), glm::vec2(advances(*roboto(), 24, {'W', 0xE9}), 24));
    EXPECT_EQ(label.layout(narrow, 1.33f), glm::vec2(advances(*roboto(), 21, {'W', 0xE9}), 21));
    EXPECT_GT(label.getSize().x, 5.0f);

    label.setPosition({3, 4});
    label.setZOrder(2);
    label.color = glm::vec4(0.5f, 0.6f, 0.7f, 1);
    label.draw({10, 20}, recorder.params);
    ASSERT_EQ(recorder.commands.size(), 1u);
    const auto& text = recorder.commands[0];
    EXPECT_EQ(text.kind, gfx::api::Type::text);
    EXPECT_EQ(text.text, "Wé");
    EXPECT_EQ(text.pixelSize, 21);
    EXPECT_EQ(text.position, glm::vec2(13, 24));
    EXPECT_EQ(text.layer, 2u);
    EXPECT_EQ(text.color, glm::vec4(0.5f, 0.6f, 0.7f, 1));
    EXPECT_EQ(text.font, roboto());
}

TEST_F(TextWidgets, LabelMeasuresANewTextOnlyWhenTold) {
    kwui::Label label("A", roboto(), 16);
    const float widthOfA = label.layout(narrow, 1.0f).x;
    label.text = "AAAA";
    EXPECT_FLOAT_EQ(label.layout(narrow, 1.0f).x, widthOfA);
    label.textChanged = true;
    EXPECT_FLOAT_EQ(label.layout(narrow, 1.0f).x, advances(*roboto(), 16, {'A', 'A', 'A', 'A'}));
    EXPECT_FALSE(label.textChanged);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

constexpr const char* ellipsis = "\xE2\x80\xA6";

// At every scale the cut text is measured within the scaled maximum and keeps as much of the
// beginning as fits; a text that fits is left whole.
TEST_F(TextWidgets, ALabelWithAMaximumWidthIsCutToFitEndingInAnEllipsis) {
    const std::string longText = "Wé are the champions of the world";
    for (const float scale : {1.0f, 1.5f, 0.5f}) {
        SCOPED_TRACE(scale);
        kwui::Label label(longText, roboto(), 16);
        label.maxWidth = 90;
        const float width = label.layout(narrow, scale).x;
        EXPECT_LE(width, 90 * scale);
        EXPECT_GT(width, 60 * scale);
        label.draw({0, 0}, recorder.params);
        const std::string drawn = recorder.commands.back().text;
        ASSERT_TRUE(endsWith(drawn, ellipsis)) << drawn;
        const std::string kept = drawn.substr(0, drawn.size() - 3);
        EXPECT_EQ(longText.compare(0, kept.size(), kept), 0) << drawn;
        // One more code point of the text would not have fitted.
        const std::string oneMore = longText.substr(0, kept.size() + 1) + ellipsis;
        EXPECT_GT(kwui::MeasureText(*roboto(), oneMore, 16, scale).x, 90 * scale - 0.5f);
    }
    kwui::Label shortLabel("Wé", roboto(), 16);
    shortLabel.maxWidth = 90;
    shortLabel.layout(narrow, 1.0f);
    shortLabel.draw({0, 0}, recorder.params);
    EXPECT_EQ(recorder.commands.back().text, "Wé");
}

// The hover face of a responsive label may be the wider one: the cut fits in both.
TEST_F(TextWidgets, AResponsiveLabelsCutFitsInBothOfItsFaces) {
    kwui::MouseResponsiveLabel label("Mmmmmmmmmmmmmmmmmmmmmmmmmm", roboto(), dejaVu(), 16, 16);
    label.maxWidth = 120;
    label.layout(narrow, 1.0f);
    label.draw({0, 0}, recorder.params);
    const std::string drawn = recorder.commands.back().text;
    EXPECT_TRUE(endsWith(drawn, ellipsis)) << drawn;
    EXPECT_LE(kwui::MeasureText(*roboto(), drawn, 16, 1.0f).x, 120);
    EXPECT_LE(kwui::MeasureText(*dejaVu(), drawn, 16, 1.0f).x, 120);
}

TEST_F(TextWidgets, EmptyLabelHasOnlyHeightAndDrawsNothing) {
    kwui::Label label("", roboto(), 16);
    EXPECT_EQ(label.layout(narrow, 1.0f), glm::vec2(0, 16));
    label.drawRect = glm::vec4(1, 2, 3, 4);
    label.draw({50, 50}, recorder.params);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(label.drawRect, glm::vec4(1, 2, 3, 4));
}

TEST_F(TextWidgets, ResponsiveLabelFollowsThePointer) {
    auto container = std::make_shared<kwui::Container>();
    auto label = std::make_shared<kwui::MouseResponsiveLabel>("Next", roboto(), dejaVu(), 16, 17);
    container->addChild(label);
    int clicks = 0;
    label->onClick = [&] { ++clicks; };
    container->layout(Constraints{0, 0, 200, 100}, 1.0f);
    container->draw({0, 0}, recorder.params);
    EXPECT_EQ(recorder.commands.back().font, roboto());
    EXPECT_EQ(recorder.commands.back().color, glm::vec4(0.87f, 0.87f, 0.87f, 1));

    container->mousePositionChanged(2, 2);
    container->draw({0, 0}, recorder.params);
    EXPECT_EQ(recorder.commands.back().font, dejaVu());
    EXPECT_EQ(recorder.commands.back().pixelSize, 17);
    EXPECT_EQ(recorder.commands.back().color, glm::vec4(0.15f, 0.8f, 0.07f, 1));

    EXPECT_EQ(container->leftMouseButtonChanged(2, 2, MouseBtnState::Down), HandleResult::Capture);
    container->mousePositionChanged(150, 90);
    container->draw({0, 0}, recorder.params);
    EXPECT_EQ(recorder.commands.back().font, dejaVu());
    EXPECT_EQ(recorder.commands.back().color, glm::vec4(0.133f, 0.357f, 0.059f, 1));

    EXPECT_EQ(container->leftMouseButtonChanged(2, 2, MouseBtnState::Up), HandleResult::Release);
    EXPECT_EQ(clicks, 1);
    // The font pair of the last draw is what the next layout measures.
    label->dirty = true;
    container->layout(Constraints{0, 0, 200, 100}, 1.0f);
    EXPECT_FLOAT_EQ(label->getSize().y, 17);
}

class TextFieldTest : public TextWidgets {
protected:
    static void setClipboard(const std::string& text) { ASSERT_TRUE(korvid::test::setClipboardAndWait(text)) << text; }

    void SetUp() override {
        TextWidgets::SetUp();
        field = std::make_shared<kwui::TextField>(roboto());
        field->onTextChanged = [this](const std::string& text) { changes.push_back(text); };
    }
    void drawAt(float time) {
        recorder.frame.runningTime = time;
        recorder.commands.clear();
        field->draw({0, 0}, recorder.params);
    }

    std::shared_ptr<kwui::TextField> field;
    std::vector<std::string> changes;
};

struct KeyCase {
    const char* name;
    std::string before;
    std::uint64_t maxLength;
    char key;
    int flags;
    std::string after;
};

class TextFieldKeys : public TextFieldTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextFieldKeys, ChangeTheTextAndReportOnlyRealChanges) {
    const KeyCase& c = GetParam();
    field->text = c.before;
    field->maxLength = c.maxLength;
    EXPECT_EQ(field->keyboardEvent(c.key, c.flags), HandleResult::Handled);
    EXPECT_EQ(field->text, c.after);
    EXPECT_EQ(changes, c.after == c.before ? std::vector<std::string>{} : std::vector<std::string>{c.after});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldKeys,
    ::testing::Values(
        KeyCase{"printable", "ab", 0, 'c', down, "abc"},
        KeyCase{"printableWithShift", "ab", 0, 'C', down | xplm_ShiftFlag, "abC"},
        KeyCase{"flagsZeroAppend", "ab", 0, 'c', 0, "abc"}, KeyCase{"keyUpIgnored", "ab", 0, 'c', xplm_UpFlag, "ab"},
        KeyCase{"modifierWithoutDownIgnored", "ab", 0, 'c', xplm_ShiftFlag, "ab"},
        KeyCase{"atMaxLength", std::string(22, 'n'), 22, 'x', down, std::string(22, 'n')},
        KeyCase{"belowMaxLengthCountsCodePoints", "éééé", 5, 'x', down, "ééééx"},
        KeyCase{"backspaceTwoByte", "aé", 0, 8, down, "a"}, KeyCase{"backspaceEmpty", "", 0, 8, down, ""},
        KeyCase{"deleteNotInserted", "ab", 0, 127, down, "ab"},
        KeyCase{"highByteIsControl", "ab", 0, static_cast<char>(0xE9), down, "ab"},
        KeyCase{"enterIgnored", "ab", 0, 13, down, "ab"}, KeyCase{"escapeIgnored", "ab", 0, 27, down, "ab"},
        KeyCase{"pasteKeyWithoutControl", "ab", 0, 22, down, "ab"}, KeyCase{"pasteKeyFlagsZero", "ab", 0, 22, 0, "ab"},
        // A press pastes once: on its down event, never again on its release.
        KeyCase{"pasteKeyReleased", "ab", 0, 22, xplm_UpFlag | control, "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldTest, PasteReplacesTheWholeTextSanitisedAndIgnoresMaxLength) {
    field->text = "old";
    field->maxLength = 22;
    const std::string thirty(30, 'p');
    setClipboard(thirty + "\n\x01");
    EXPECT_EQ(field->keyboardEvent(22, down | control), HandleResult::Handled);
    EXPECT_EQ(field->text, thirty);
    EXPECT_EQ(changes, std::vector<std::string>{thirty});

    // The same text again replaces it without a change to report.
    setClipboard(thirty);
    field->keyboardEvent(22, down | control);
    EXPECT_EQ(changes.size(), 1u);

    setClipboard(std::string(1000, 'q'));
    field->keyboardEvent(22, down | control);
    EXPECT_EQ(field->text, std::string(256, 'q'));
}

TEST_F(TextFieldTest, PlaceholderUntilFocusedThenTextAndCaret) {
    field->placeholder = "ENTER NAME";
    field->setZOrder(3);
    EXPECT_EQ(field->layout(narrow, 1.0f),
              glm::vec2(advances(*roboto(), 16, {'E', 'N', 'T', 'E', 'R', ' ', 'N', 'A', 'M', 'E'}), 16));
    drawAt(10.0f);
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0].text, "ENTER NAME");
    EXPECT_EQ(recorder.commands[0].color, glm::vec4(0.65f, 0.65f, 0.65f, 1));

    // A click focuses on the release, in phase with the frame time; the press holds the gesture.
    field->drawRect = {0, 0, 100, 16};
    EXPECT_EQ(field->leftMouseButtonChanged(5, 5, MouseBtnState::Down), HandleResult::Capture);
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(field->leftMouseButtonChanged(5, 5, MouseBtnState::Up), HandleResult::Capture);
    EXPECT_TRUE(field->focused);
    EXPECT_FLOAT_EQ(field->focusTime, 10.0f);

    EXPECT_EQ(field->layout(narrow, 1.0f), glm::vec2(0, 16));
    drawAt(10.2f);
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].text, "");
    const auto& caret = recorder.commands[1];
    EXPECT_EQ(caret.kind, gfx::api::Type::line);
    EXPECT_EQ(caret.from, glm::vec2(0, 0));
    EXPECT_EQ(caret.to, glm::vec2(0, 16));
    EXPECT_EQ(caret.color, glm::vec4(1));
    EXPECT_EQ(caret.layer, 3u);
}

// A text longer than the field's room shows its end, where the typing goes on, and the caret
// after it stays within the room.
TEST_F(TextFieldTest, ATextWiderThanTheMaximumShowsItsEnd) {
    field->maxWidth = 100;
    field->focused = true;
    for (const char* text : {"short", "a name far too long to be shown whole in the field"}) {
        SCOPED_TRACE(text);
        field->text = text;
        const float width = field->layout(narrow, 1.0f).x;
        EXPECT_LE(width, 100);
        drawAt(0.0f);
        const std::string shown = recorder.commands[0].text;
        EXPECT_TRUE(endsWith(field->text, shown)) << shown;
        EXPECT_FLOAT_EQ(recorder.ofKind(gfx::api::Type::line)[0].from.x, width);
        if (shown != field->text) {
            EXPECT_GT(width, 80);
        }
    }
}

TEST_F(TextFieldTest, CaretBlinksWithAPeriodOfOneSecond) {
    field->text = "abc";
    field->focused = true;
    field->focusTime = 2.0f;
    const float width = field->layout(narrow, 1.0f).x;
    for (const auto& [time, shown] :
         std::vector<std::pair<float, bool>>{{2.0f, true}, {2.4f, true}, {2.6f, false}, {3.1f, true}, {3.75f, false}}) {
        drawAt(time);
        EXPECT_EQ(recorder.ofKind(gfx::api::Type::line).size(), shown ? 1u : 0u) << time;
    }
    drawAt(2.0f);
    EXPECT_FLOAT_EQ(recorder.ofKind(gfx::api::Type::line)[0].from.x, width);
}

TEST_F(TextFieldTest, BothTextsEmptyDrawsNothingButTracksTime) {
    field->placeholder = "";
    field->focused = true;
    drawAt(7.0f);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_FLOAT_EQ(field->lastFrameTime, 7.0f);
}

// A click on the field, press and release both on it, focuses it for keys.
void clickField(kwui::Container& container) {
    container.leftMouseButtonChanged(1, 1, MouseBtnState::Down);
    container.leftMouseButtonChanged(1, 1, MouseBtnState::Up);
}

TEST_F(TextFieldTest, FocusedFieldTakesKeysUntilTheNextPressAnywhere) {
    auto container = std::make_shared<kwui::Container>();
    container->addChild(field);
    container->layout(Constraints{0, 0, 300, 100}, 1.0f);
    container->draw({0, 0}, recorder.params);
    clickField(*container);
    ASSERT_TRUE(container->wantsKeyboard());
    EXPECT_EQ(container->keyboardEvent('k', down), HandleResult::Handled);
    EXPECT_EQ(field->text, "k");
    // A press far away unfocuses the field and goes on to what lies there: nothing.
    EXPECT_EQ(container->leftMouseButtonChanged(250, 90, MouseBtnState::Down), HandleResult::Ignored);
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(container->wantsKeyboard());
    EXPECT_EQ(container->keyboardEvent('k', down), HandleResult::Ignored);
}

TEST_F(TextFieldTest, AReleaseWhosePressBeganElsewhereDoesNotFocus) {
    auto container = std::make_shared<kwui::Container>();
    container->addChild(field);
    container->layout(Constraints{0, 0, 300, 100}, 1.0f);
    container->draw({0, 0}, recorder.params);
    container->leftMouseButtonChanged(250, 90, MouseBtnState::Down);
    container->leftMouseButtonChanged(1, 1, MouseBtnState::Up);
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(container->wantsKeyboard());
}

// Shown again, a field that kept its focus would blink and hide its placeholder with nothing
// bringing it keys.
TEST_F(TextFieldTest, HiddenWhileFocusedTakesNoKeyAndLosesItsFocusAtTheNextEvent) {
    const struct {
        const char* event;
        std::function<HandleResult(kwui::Container&)> send;
    } cases[] = {
        {"key", [](kwui::Container& root) { return root.keyboardEvent('k', down); }},
        {"left press", [](kwui::Container& root) { return root.leftMouseButtonChanged(250, 90, MouseBtnState::Down); }},
        {"right press",
         [](kwui::Container& root) { return root.rightMouseButtonChanged(250, 90, MouseBtnState::Down); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        auto container = std::make_shared<kwui::Container>();
        container->addChild(field);
        container->layout(Constraints{0, 0, 300, 100}, 1.0f);
        container->draw({0, 0}, recorder.params);
        clickField(*container);
        ASSERT_TRUE(field->focused);
        field->setVisibility(false);
        EXPECT_FALSE(container->wantsKeyboard());
        EXPECT_EQ(c.send(*container), HandleResult::Ignored);
        EXPECT_EQ(field->text, "");
        EXPECT_EQ(container->keyboardChild, nullptr);

        field->setVisibility(true);
        EXPECT_FALSE(field->focused);
        drawAt(3.0f);
        ASSERT_EQ(recorder.commands.size(), 1u);
        EXPECT_EQ(recorder.commands[0].text, field->placeholder);
    }
    EXPECT_TRUE(changes.empty());
}

} // namespace
