#pragma once

#include "kwui/Widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GLFont;

namespace kwui {

// A one-line entry box: focused by a click on it, it takes typed characters, backspace and
// Ctrl+V, with the caret always at the end of the text. With a maximum width it shows the end of
// a longer text, where the typing goes on.
class TextField : public virtual Widget {
public:
    explicit TextField(std::shared_ptr<GLFont> font);

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
    HandleResult keyboardEvent(char key, int flags) override;
    bool wantsKeyboard() const override { return focused && !hidden; }
    void loseKeyboardFocus() override;

    // Most code points that typing may produce; 0 means no limit.
    std::uint64_t maxLength = 0;
    glm::vec4 textColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 placeholderColor{0.65f, 0.65f, 0.65f, 1.0f};
    std::shared_ptr<GLFont> font;
    std::string text;
    std::string placeholder = "Type something";
    std::function<void(const std::string& text)> onTextChanged;
    int fontSize = 16;
    // Unscaled pixels; 0 means no limit.
    float maxWidth = 0.0f;
    bool focused = false;
    // The caret blinks in phase with the moment of focusing.
    float focusTime = 0.0f;
    float lastFrameTime = 0.0f;

protected:
    bool preLayout(const Constraints& constraints, float parentScale) override;
    void updateSize(const Constraints& constraints) override;
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override;

private:
    bool showsPlaceholder() const { return text.empty() && !focused; }
    const std::string& sourceText() const { return showsPlaceholder() ? placeholder : text; }
    void fitShownText();
    void applyKey(char key, bool pasteAllowed);
    void typeCharacter(char key);
    bool caretVisible() const;

    // What is drawn, and what it was fitted from at which scale: a focused field is laid out every
    // frame, and fitting again only after a change keeps that cheap.
    std::string shownText;
    std::string fittedFrom;
    float fittedScale = 0.0f;
};

} // namespace kwui
