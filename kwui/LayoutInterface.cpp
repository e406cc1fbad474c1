#include "kwui/LayoutInterface.h"

namespace kwui {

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
    // Hidden while holding the capture: let go, so the overlay gives the keyboard back.
    if (hidden && holdsCapture()) {
        return endCapture();
    }
    if (capturedChild) {
        const std::shared_ptr<Widget> child = capturedChild;
        return settleChildCapture(*child, child->keyboardEvent(key, flags));
    }
    if (selfCapture) {
        return Widget::keyboardEvent(key, flags);
    }
    return HandleResult::Ignored;
}

HandleResult LayoutInterface::handleLeftMouse(float x, float y, MouseBtnState state) {
    return HandleResult::Handled;
}

std::shared_ptr<Widget> LayoutInterface::selfAsWidget() {
    return shared_from_this();
}

namespace {

HandleResult sendButton(Widget& target, bool left, float x, float y, MouseBtnState state) {
    return left ? target.leftMouseButtonChanged(x, y, state) : target.rightMouseButtonChanged(x, y, state);
}

} // namespace

HandleResult LayoutInterface::routeButton(Button button, float x, float y, MouseBtnState state) {
    if (hidden && holdsCapture()) {
        return letGoWhileHidden(button, x, y, state);
    }
    if (capturedChild) {
        // The event still goes to a hidden child, which clears its pressed flag. The local
        // reference keeps the child alive should its callback rebuild the tree.
        const std::shared_ptr<Widget> child = capturedChild;
        return settleChildCapture(*child, sendButton(*child, button == Button::Left, x, y, state));
    }
    if (selfCapture) {
        return handleOwnButton(button, x, y, state);
    }
    std::shared_ptr<Widget> target = widgetAtPoint(glm::vec2(x, y));
    if (target && target.get() != static_cast<Widget*>(this)) {
        const HandleResult result = sendButton(*target, button == Button::Left, x, y, state);
        if (result == HandleResult::Capture) {
            capturedChild = std::move(target);
        }
        return result;
    }
    return handleOwnButton(button, x, y, state);
}

// Only the release of the gesture goes on, so a captured slider or drag ends instead of
// following the pointer with no button held; a press would start a new gesture nobody sees.
HandleResult LayoutInterface::letGoWhileHidden(Button button, float x, float y, MouseBtnState state) {
    if (capturedChild && state == MouseBtnState::Up) {
        const std::shared_ptr<Widget> child = capturedChild;
        sendButton(*child, button == Button::Left, x, y, state);
    } else if (selfCapture) {
        handleOwnButton(button, x, y, state);
    }
    return endCapture();
}

HandleResult LayoutInterface::handleOwnButton(Button button, float x, float y, MouseBtnState state) {
    // The base entry records the press and calls this layout's own hook.
    const HandleResult result = button == Button::Left ? Widget::leftMouseButtonChanged(x, y, state)
                                                       : Widget::rightMouseButtonChanged(x, y, state);
    selfCapture = result == HandleResult::Capture;
    return result;
}

// A hidden child's capture ends whatever it answered, so the overlay gives the keyboard back.
HandleResult LayoutInterface::settleChildCapture(const Widget& child, HandleResult childResult) {
    if (!child.isVisible()) {
        childResult = HandleResult::Release;
    }
    if (childResult == HandleResult::Release) {
        capturedChild.reset();
    }
    return childResult;
}

HandleResult LayoutInterface::endCapture() {
    selfCapture = false;
    capturedChild.reset();
    return HandleResult::Release;
}

} // namespace kwui
