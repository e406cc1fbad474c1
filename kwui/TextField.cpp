/*
 * Edits text from key events, fits it to the field and draws it with a blinking caret. Keys change
 * only text; the next layout turns that into shownText and a size, and draw shows what the layout
 * left, so layout has to come first. Draw also records the frame time, which starts the caret's
 * blinking on focus and drives it afterwards.
 */
#include "kwui/TextField.h"

#include "foundation/Utilities.h"
#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "kwui/Rect.h"
#include "kwui/SimulatorKey.h"
#include "kwui/TextMeasure.h"
#include "kwui/Utf8Text.h"

#include <XPLM.h>

namespace kwui {

namespace {

constexpr char backspaceKey = 8;
constexpr char deleteKey = 127;

} // namespace

TextField::TextField(std::shared_ptr<GLFont> font) : font(std::move(font)) {}

void TextField::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    // Taken before the early return, so a field that draws nothing still has a current time when
    // it gets the focus.
    lastFrameTime = params.frameVariables->runningTime;
    if (hidden || (text.empty() && placeholder.empty())) {
        return;
    }
    updateDrawRect(origin);
    const std::uint64_t layer = static_cast<std::uint64_t>(zOrder);
    const glm::vec4& color = showsPlaceholder() ? placeholderColor : textColor;
    params.api->drawText(true, layer, shownText, ScaledPixelSize(fontSize, effectiveScale), origin + position, color,
                         font);
    // The field is as wide as its shown text, so the right edge of drawRect is the end of the
    // typing.
    if (caretVisible()) {
        const float right = GetRectRight(drawRect);
        params.api->drawLine(true, layer, glm::vec2(right, drawRect.y), glm::vec2(right, GetRectTop(drawRect)), color);
    }
}

HandleResult TextField::keyboardEvent(char key, int flags) {
    // Kept to compare afterwards: a key that changes nothing, such as backspace on an empty text,
    // does not notify.
    const std::string before = text;
    if (flags & xplm_DownFlag) {
        applyKey(key, (flags & xplm_ControlFlag) != 0);
    } else if (flags == 0) {
        // An event with no flags at all may type or erase but never paste. A release carries the
        // up flag and matches neither branch.
        applyKey(key, false);
    }
    if (text != before && onTextChanged) {
        onTextChanged(text);
    }
    return HandleResult::Handled;
}

// Marked dirty because an empty field has to swap back to its placeholder.
void TextField::loseKeyboardFocus() {
    focused = false;
    dirty = true;
}

// Typing does not set dirty, so the focus itself forces the layout that picks up the new text.
bool TextField::preLayout(const Constraints& constraints, float parentScale) {
    return Widget::preLayout(constraints, parentScale) || focused;
}

void TextField::updateSize(const Constraints& constraints) {
    fitShownText();
    size = MeasureText(*font, shownText, fontSize, effectiveScale);
}

void TextField::fitShownText() {
    const std::string& source = sourceText();
    if (source == fittedFrom && effectiveScale == fittedScale) {
        return;
    }
    fittedFrom = source;
    fittedScale = effectiveScale;
    shownText =
        maxWidth > 0.0f ? TextEndInWidth(*font, source, fontSize, effectiveScale, maxWidth * effectiveScale) : source;
}

// A press on the field holds the gesture; its release over the field focuses it. Every other
// button event leaves it unfocused (a press elsewhere has already taken the focus away).
HandleResult TextField::handleLeftMouse(float x, float y, MouseBtnState state) {
    dirty = true;
    const bool inside = isPointInside(glm::vec2(x, y));
    if (state == MouseBtnState::Down && inside) {
        focused = false;
        return HandleResult::Capture;
    }
    // leftPressed is still true here, since Widget clears it only after this handler returns; it
    // tells a release that began with a press on this widget from a stray one.
    if (state == MouseBtnState::Up && inside && leftPressed) {
        focusTime = lastFrameTime;
        focused = true;
        return HandleResult::Capture;
    }
    focused = false;
    return HandleResult::Release;
}

void TextField::applyKey(char key, bool pasteAllowed) {
    if (key == kPasteCharacter) {
        if (pasteAllowed) {
            // A paste replaces the whole text, and maxLength does not apply to it.
            text = SanitizePastedText(util::GetClipboard());
        }
    } else if (static_cast<signed char>(key) > 31 && key != deleteKey) {
        // The signed comparison shuts out bytes from 0x80 up along with the control characters, so
        // only ASCII 32 to 126 arrives here.
        typeCharacter(key);
    } else if (key == backspaceKey) {
        RemoveLastCodePoint(text);
    }
}

void TextField::typeCharacter(char key) {
    if (maxLength == 0 || CountCodePoints(text) < maxLength) {
        text.push_back(key);
    }
}

// Shown for the first half second after focusing, then blinking with a period of one second.
bool TextField::caretVisible() const {
    if (!focused) {
        return false;
    }
    // 0.3 s after focusing gives 0 (shown), 0.7 s gives 1 (hidden), 1.2 s gives 2 (shown again).
    const auto halfSeconds = static_cast<long long>(2.0f * (lastFrameTime - focusTime));
    return halfSeconds % 2 == 0;
}

} // namespace kwui
