#pragma once

#include "kwui/Constraints.h"
#include "kwui/HandleResult.h"
#include "kwui/MouseBtnState.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Texture;
struct RenderParams;
} // namespace gfx

namespace kwui {

// The base of every element of the UI tree. Laid out against constraints handed down by its
// layout (sizes come back up), drawn by queueing commands on its z-order layer, and fed the
// pointer and button events that the layouts route.
class Widget {
public:
    Widget() = default;
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual const glm::vec2& layout(const Constraints& constraints, float parentScale);
    virtual void draw(const glm::vec2& origin, const gfx::RenderParams& params);
    virtual bool isPointInside(const glm::vec2& point);
    virtual HandleResult mousePositionChanged(float x, float y);
    virtual HandleResult leftMouseButtonChanged(float x, float y, MouseBtnState state);
    virtual HandleResult rightMouseButtonChanged(float x, float y, MouseBtnState state);
    virtual HandleResult mouseWheelChanged(float x, float y, int wheel, int clicks);
    virtual HandleResult keyboardEvent(char key, int flags);
    // Whether keys should come here: only a focused text field, or a layout that leads to one.
    virtual bool wantsKeyboard() const { return false; }
    virtual void loseKeyboardFocus() {}
    virtual glm::vec2 getIntrinsicSize() const;
    virtual void setPosition(const glm::vec2& newPosition);
    virtual void setSize(const glm::vec2& newSize);
    virtual void setScale(float newScale);
    virtual void setZOrder(int newZOrder);

    void setVisibility(bool visible);
    bool isVisible() const { return !hidden; }
    void setParent(const std::shared_ptr<Widget>& newParent);
    std::shared_ptr<Widget> getParent() const { return parent.lock(); }
    void setTexture(std::shared_ptr<gfx::Texture> newTexture);
    std::shared_ptr<gfx::Texture>& getTexture() { return texture; }
    void setBackgroundColor(const std::optional<glm::vec4>& color);
    const std::optional<glm::vec4>& getBackgroundColor() const { return backgroundColor; }
    glm::vec4 getGeometry() const;
    const glm::vec2& getSize() const { return size; }
    const glm::vec2& getPosition() const { return position; }
    int getZOrder() const { return zOrder; }
    float getScale() const { return scale; }

    // Ascending z-order; the hit test walks children sorted so from the top.
    static bool zOrderLess(const std::shared_ptr<Widget>& first, const std::shared_ptr<Widget>& second);

    // Preferred size in unscaled pixels, set by the owner.
    std::optional<Constraints> sizeOverride;
    std::function<void(bool visible)> onVisibilityChanged;
    bool hidden = false;
    float effectiveScale = 1.0f;
    // Set from a press on the widget until after its release is handled, so a handler of the
    // release can tell whether the press began here.
    bool leftPressed = false;
    bool rightPressed = false;
    bool hovered = false;
    // Forces the next layout even when constraints and scale are unchanged.
    bool dirty = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    std::weak_ptr<Widget> parent;
    std::shared_ptr<gfx::Texture> texture;
    std::optional<glm::vec4> backgroundColor;
    glm::vec4 drawRect{0.0f};
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};
    int zOrder = 0;
    Constraints lastConstraints;
    float lastScale = 1.0f;
    float scale = 1.0f;

protected:
    virtual HandleResult handleMousePosition(float x, float y);
    virtual HandleResult handleLeftMouseDrag(float x, float y, float dx, float dy);
    virtual HandleResult handleRightMouseDrag(float x, float y, float dx, float dy);
    virtual HandleResult handleLeftMouse(float x, float y, MouseBtnState state);
    virtual HandleResult handleRightMouse(float x, float y, MouseBtnState state);
    virtual void handleMouseEnter() {}
    virtual void handleMouseLeave() {}
    virtual bool preLayout(const Constraints& constraints, float parentScale);
    virtual void postLayout(const Constraints& constraints, float parentScale);
    virtual void updateSize(const Constraints& constraints);
    virtual void updateScale(float parentScale);
    virtual void updateDrawRect(const glm::vec2& origin);
};

} // namespace kwui
