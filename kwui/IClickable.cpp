#include "kwui/IClickable.h"

namespace kwui {

namespace {

void callIfSet(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

} // namespace

HandleResult IClickable::handleLeftMouse(float x, float y, MouseBtnState state) {
    switch (state) {
    case MouseBtnState::Down:
        callIfSet(onPress);
        return HandleResult::Capture;
    case MouseBtnState::Up:
        // A click is a press and a release both on the widget: a release elsewhere, or one whose
        // press began elsewhere, ends the gesture without callbacks.
        if (leftPressed && isPointInside(glm::vec2(x, y))) {
            callIfSet(onClick);
            callIfSet(onRelease);
        }
        return HandleResult::Release;
    default:
        return HandleResult::Handled;
    }
}

} // namespace kwui
