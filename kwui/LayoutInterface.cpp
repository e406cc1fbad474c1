#include "kwui/LayoutInterface.h"

namespace kwui {

void LayoutInterface::Capture::reset() {
    self = false;
    child.reset();
}

void LayoutInterface::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden) {
        return;
    }
    Widget::draw(origin, params);
    drawChildren(origin, params);
}

HandleResult LayoutInterface::leftMouseButtonChanged(float x, float y, MouseBtnState state) {
    return routeButton(Button::Left, x, y, state);
}

HandleResult LayoutInterface::rightMouseButtonChanged(float x, float y, MouseBtnState state) {
    return routeButton(Button::Right, x, y, state);
}

HandleResult LayoutInterface::keyboardEvent(char key, int flags) {
    dropStaleKeyboard();
    if (!keyboardChild) {
        return HandleResult::Ignored;
    }
    // The local reference keeps the child alive should a key's callback rebuild the tree.
    const std::shared_ptr<Widget> child = keyboardChild;
    const HandleResult result = child->keyboardEvent(key, flags);
    dropStaleKeyboard();
    return result;
}

// Hidden, the layout's children take no keys, whatever they hold.
bool LayoutInterface::wantsKeyboard() const {
    return !hidden && keyboardChild && keyboardChild->wantsKeyboard();
}

void LayoutInterface::loseKeyboardFocus() {
    if (keyboardChild) {
        const std::shared_ptr<Widget> child = std::move(keyboardChild);
        child->loseKeyboardFocus();
    }
}

// A holder hidden on its way (or done typing) is told, so it does not take keys up again when shown.
void LayoutInterface::dropStaleKeyboard() {
    if (keyboardChild && !wantsKeyboard()) {
        loseKeyboardFocus();
    }
}

HandleResult LayoutInterface::handleLeftMouse(float x, float y, MouseBtnState state) {
    return HandleResult::Ignored;
}

std::shared_ptr<Widget> LayoutInterface::selfAsWidget() {
    return shared_from_this();
}

// A left press ends typing wherever it lands, and then goes where it would have gone anyway.
HandleResult LayoutInterface::routeButton(Button button, float x, float y, MouseBtnState state) {
    if (button == Button::Left && state == MouseBtnState::Down) {
        loseKeyboardFocus();
    }
    dropStaleKeyboard();
    Capture& capture = captureOf(button);
    if (capture.held()) {
        return sendToHolder(capture, button, x, y, state);
    }
    if (otherCapture(button).held()) {
        return HandleResult::Handled;
    }
    return routeByPosition(capture, button, x, y, state);
}

// The holder gets the event wherever the pointer is, hidden or not, so a hidden slider or bar
// still ends its drag; the button's release ends the gesture whatever the holder answers.
HandleResult LayoutInterface::sendToHolder(Capture& capture, Button button, float x, float y, MouseBtnState state) {
    HandleResult result = HandleResult::Ignored;
    if (capture.child) {
        // The local reference keeps the child alive should its callback rebuild the tree.
        const std::shared_ptr<Widget> child = capture.child;
        result = sendToChild(child, button, x, y, state);
        if (result == HandleResult::Release) {
            capture.reset();
        }
    } else {
        result = handleOwnButton(capture, button, x, y, state);
    }
    if (state == MouseBtnState::Up) {
        capture.reset();
    }
    return result;
}

HandleResult LayoutInterface::routeByPosition(Capture& capture, Button button, float x, float y, MouseBtnState state) {
    std::shared_ptr<Widget> target = widgetAtPoint(glm::vec2(x, y));
    if (!target || target.get() == static_cast<Widget*>(this)) {
        return handleOwnButton(capture, button, x, y, state);
    }
    const HandleResult result = sendToChild(target, button, x, y, state);
    if (result == HandleResult::Ignored && claimsIgnoredPresses()) {
        return handleOwnButton(capture, button, x, y, state);
    }
    if (result == HandleResult::Capture && state == MouseBtnState::Down) {
        capture.child = std::move(target);
    }
    return result;
}

HandleResult LayoutInterface::handleOwnButton(Capture& capture, Button button, float x, float y, MouseBtnState state) {
    // The base entry records the press and calls this layout's own hook.
    const HandleResult result = button == Button::Left ? Widget::leftMouseButtonChanged(x, y, state)
                                                       : Widget::rightMouseButtonChanged(x, y, state);
    if (state == MouseBtnState::Down) {
        capture.self = result == HandleResult::Capture;
    }
    return result;
}

// A child that now wants the keyboard (a text field focused by this event) is where keys go.
HandleResult LayoutInterface::sendToChild(const std::shared_ptr<Widget>& child, Button button, float x, float y,
                                          MouseBtnState state) {
    const HandleResult result = button == Button::Left ? child->leftMouseButtonChanged(x, y, state)
                                                       : child->rightMouseButtonChanged(x, y, state);
    if (child->wantsKeyboard()) {
        keyboardChild = child;
    }
    return result;
}

} // namespace kwui
