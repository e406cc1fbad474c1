#pragma once

#include "kwui/Widget.h"

#include <memory>

namespace kwui {

// A widget that holds others: draws itself and then its children, and routes buttons and keys
// to the child under the pointer or to whoever captured the gesture. Must be owned by a shared
// pointer before children are given to it.
class LayoutInterface : public virtual Widget, public std::enable_shared_from_this<LayoutInterface> {
public:
    virtual std::shared_ptr<Widget> widgetAtPoint(const glm::vec2& point) = 0;
    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
    HandleResult leftMouseButtonChanged(float x, float y, MouseBtnState state) override;
    HandleResult rightMouseButtonChanged(float x, float y, MouseBtnState state) override;
    HandleResult keyboardEvent(char key, int flags) override;

    // Both mouse buttons and the keyboard share this one capture.
    bool selfCapture = false;
    std::shared_ptr<Widget> capturedChild;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override;
    virtual void drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) = 0;

    std::shared_ptr<Widget> selfAsWidget();

private:
    enum class Button { Left, Right };

    HandleResult routeButton(Button button, float x, float y, MouseBtnState state);
    HandleResult handleOwnButton(Button button, float x, float y, MouseBtnState state);
    HandleResult letGoWhileHidden(Button button, float x, float y, MouseBtnState state);
    bool holdsCapture() const { return selfCapture || capturedChild; }
    HandleResult settleChildCapture(const Widget& child, HandleResult childResult);
    HandleResult endCapture();
};

} // namespace kwui
