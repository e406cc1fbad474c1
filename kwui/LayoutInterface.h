#pragma once

#include "kwui/Widget.h"

#include <memory>

namespace kwui {

// A widget that holds others: draws itself and then its children, and routes buttons to the
// child under the pointer or to whoever holds that button's gesture, and keys to the child that
// holds the keyboard. Must be owned by a shared pointer before children are given to it.
class LayoutInterface : public virtual Widget, public std::enable_shared_from_this<LayoutInterface> {
public:
    // Who holds one button's gesture, from the press that a handler answered with Capture to
    // that button's release.
    struct Capture {
        bool self = false;
        std::shared_ptr<Widget> child;

        bool held() const { return self || child; }
        void reset();
    };

    virtual std::shared_ptr<Widget> widgetAtPoint(const glm::vec2& point) = 0;
    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
    HandleResult leftMouseButtonChanged(float x, float y, MouseBtnState state) override;
    HandleResult rightMouseButtonChanged(float x, float y, MouseBtnState state) override;
    HandleResult keyboardEvent(char key, int flags) override;
    bool wantsKeyboard() const override;
    void loseKeyboardFocus() override;

    // One gesture at a time: while one button's gesture is held, the other button is ignored.
    Capture leftCapture;
    Capture rightCapture;
    // The child through which the keyboard's holder is reached.
    std::shared_ptr<Widget> keyboardChild;

protected:
    // A layout takes no press of its own: one that no child takes goes on to whatever lies below.
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override;
    virtual void drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) = 0;
    // Whether a press that the child under the pointer ignores is this layout's own.
    virtual bool claimsIgnoredPresses() const { return false; }

    std::shared_ptr<Widget> selfAsWidget();

private:
    enum class Button { Left, Right };

    void dropStaleKeyboard();
    HandleResult routeButton(Button button, float x, float y, MouseBtnState state);
    HandleResult sendToHolder(Capture& capture, Button button, float x, float y, MouseBtnState state);
    HandleResult routeByPosition(Capture& capture, Button button, float x, float y, MouseBtnState state);
    HandleResult handleOwnButton(Capture& capture, Button button, float x, float y, MouseBtnState state);
    HandleResult sendToChild(const std::shared_ptr<Widget>& child, Button button, float x, float y,
                             MouseBtnState state);
    Capture& captureOf(Button button) { return button == Button::Left ? leftCapture : rightCapture; }
    Capture& otherCapture(Button button) { return button == Button::Left ? rightCapture : leftCapture; }
};

} // namespace kwui
