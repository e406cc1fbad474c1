#pragma once

#include "kwui/Widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GLFont;

namespace kwui {

// A one-line entry box: focused by a click, it takes typed characters, backspace and Ctrl+V,
// with the caret always at the end of the text.
class TextField : public virtual Widget {
public:
    explicit TextField(std::shared_ptr<GLFont> font);

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
    HandleResult keyboardEvent(char key, int flags) override;
    HandleResult leftMouseButtonChanged(float x, float y, MouseBtnState state) override;
    HandleResult rightMouseButtonChanged(float x, float y, MouseBtnState state) override;

    // Most code points that typing may produce; 0 means no limit.
    std::uint64_t maxLength = 0;
    glm::vec4 textColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 placeholderColor{0.65f, 0.65f, 0.65f, 1.0f};
    std::shared_ptr<GLFont> font;
    std::string text;
    std::string placeholder = "Type something";
    std::function<void(const std::string& text)> onTextChanged;
    int fontSize = 16;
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
    void applyKey(char key, bool pasteAllowed);
    void typeCharacter(char key);
    bool caretVisible() const;
};

} // namespace kwui
