/*
 * Carries a widget through layout, drawing and mouse input. Layout works out effectiveScale and
 * size, draw combines the size with the position into drawRect, and hit tests use that drawRect,
 * so the pointer is judged against the last drawn place. The public mouse functions keep the hover
 * and press state and then call virtual handlers, which ignore the event unless a subclass
 * overrides them. A hidden widget takes no room and ignores the mouse.
 */
#include "kwui/Widget.h"

#include "gfx/RenderParams.h"
#include "gfx/Texture.h"
#include "gfx/api/Functions.h"
#include "kwui/Quad.h"
#include "kwui/Rect.h"

#include <XPLM.h>

#include <GL/glew.h>

namespace kwui {

const glm::vec2& Widget::layout(const Constraints& constraints, float parentScale) {
    if (hidden) {
        size = glm::vec2(0.0f);
        dirty = false;
        return size;
    }
    // Without a reason to lay out again, the size from the last full layout stands.
    if (!preLayout(constraints, parentScale)) {
        return size;
    }
    // The scale comes first because updateSize multiplies by it; the inputs are recorded last, for
    // the next preLayout to compare with.
    updateScale(parentScale);
    updateSize(constraints);
    postLayout(constraints, parentScale);
    dirty = false;
    return size;
}

void Widget::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    // Refreshed even for a hidden widget, so drawRect follows its position.
    updateDrawRect(origin);
    if (hidden) {
        return;
    }
    const gfx::api::Functions& api = *params.api;
    const auto layer = static_cast<std::uint64_t>(zOrder);
    if (backgroundColor) {
        Quad quad;
        quad.append(drawRect);
        api.drawColoredTris(true, layer, quad.vertices, quad.indices, *backgroundColor);
    }
    if (texture) {
        // One texture unit and blending, with depth testing and writing off. Going through XPLM
        // keeps the simulator's own record of the OpenGL state right; the blend function is not
        // part of that call and is set separately.
        XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A colour of alpha 0 keeps the texture's own colours.
        api.drawTexturedRect(true, layer, drawRect, texture->textureId, false, glm::vec4(0.0f));
    }
}

bool Widget::isPointInside(const glm::vec2& point) {
    return !hidden && PointInsideRect(point, drawRect);
}

HandleResult Widget::mousePositionChanged(float x, float y) {
    if (hidden) {
        return HandleResult::Ignored;
    }
    const bool inside = isPointInside(glm::vec2(x, y));
    // The handlers run only when the pointer crosses the edge, and hovered still holds the old
    // state while they do.
    if (inside && !hovered) {
        handleMouseEnter();
    } else if (!inside && hovered) {
        handleMouseLeave();
    }
    hovered = inside;
    // The last position is stored truncated: after a move to 10.6 it is 10, so a move to 12.2
    // reports 2.2.
    const float dx = x - static_cast<float>(lastMouseX);
    const float dy = y - static_cast<float>(lastMouseY);
    lastMouseX = static_cast<int>(x);
    lastMouseY = static_cast<int>(y);
    // With both buttons held, the move counts as a left drag only.
    if (leftPressed) {
        return handleLeftMouseDrag(x, y, dx, dy);
    }
    if (rightPressed) {
        return handleRightMouseDrag(x, y, dx, dy);
    }
    return handleMousePosition(x, y);
}

HandleResult Widget::leftMouseButtonChanged(float x, float y, MouseBtnState state) {
    if (hidden) {
        // Forgets the press, so a widget hidden in mid-drag does not go on dragging once it is
        // shown again.
        leftPressed = false;
        return HandleResult::Ignored;
    }
    // Set before the handler on a press and cleared after it on a release, so handleLeftMouse sees
    // leftPressed true for both halves of a click; TextField relies on this.
    if (state == MouseBtnState::Down) {
        leftPressed = true;
    }
    const HandleResult result = handleLeftMouse(x, y, state);
    if (state == MouseBtnState::Up) {
        leftPressed = false;
    }
    return result;
}

HandleResult Widget::rightMouseButtonChanged(float x, float y, MouseBtnState state) {
    if (hidden) {
        rightPressed = false;
        return HandleResult::Ignored;
    }
    // Unlike the left button, the flag changes before the handler, which therefore sees it already
    // false on a release.
    rightPressed = state == MouseBtnState::Down;
    return handleRightMouse(x, y, state);
}

HandleResult Widget::mouseWheelChanged(float x, float y, int wheel, int clicks) {
    return HandleResult::Ignored;
}

HandleResult Widget::keyboardEvent(char key, int flags) {
    return HandleResult::Ignored;
}

glm::vec2 Widget::getIntrinsicSize() const {
    return glm::vec2(0.0f);
}

void Widget::setPosition(const glm::vec2& newPosition) {
    position = newPosition;
}

void Widget::setSize(const glm::vec2& newSize) {
    size = newSize;
}

// Reaches effectiveScale only in a layout that gets past preLayout, and storing it does not set
// dirty.
void Widget::setScale(float newScale) {
    scale = newScale;
}

void Widget::setZOrder(int newZOrder) {
    zOrder = newZOrder;
}

void Widget::setVisibility(bool visible) {
    hidden = !visible;
    // Called on every call, even if the visibility stays the same; hidden already has its new
    // value by then.
    if (onVisibilityChanged) {
        onVisibilityChanged(visible);
    }
}

void Widget::setParent(const std::shared_ptr<Widget>& newParent) {
    parent = newParent;
}

void Widget::setTexture(std::shared_ptr<gfx::Texture> newTexture) {
    texture = std::move(newTexture);
}

void Widget::setBackgroundColor(const std::optional<glm::vec4>& color) {
    backgroundColor = color;
}

glm::vec4 Widget::getGeometry() const {
    return glm::vec4(position, size);
}

// A strict order, as sorting needs: widgets of equal z-order are not less than each other. Neither
// pointer may be null.
bool Widget::zOrderLess(const std::shared_ptr<Widget>& first, const std::shared_ptr<Widget>& second) {
    return first->zOrder < second->zOrder;
}

HandleResult Widget::handleMousePosition(float x, float y) {
    return HandleResult::Ignored;
}

HandleResult Widget::handleLeftMouseDrag(float x, float y, float dx, float dy) {
    return HandleResult::Ignored;
}

HandleResult Widget::handleRightMouseDrag(float x, float y, float dx, float dy) {
    return HandleResult::Ignored;
}

HandleResult Widget::handleLeftMouse(float x, float y, MouseBtnState state) {
    return HandleResult::Ignored;
}

HandleResult Widget::handleRightMouse(float x, float y, MouseBtnState state) {
    return HandleResult::Ignored;
}

bool Widget::preLayout(const Constraints& constraints, float parentScale) {
    // The scale is compared exactly, so the slightest change causes a new layout.
    return dirty || parentScale != lastScale || !(constraints == lastConstraints);
}

void Widget::postLayout(const Constraints& constraints, float parentScale) {
    lastConstraints = constraints;
    lastScale = parentScale;
}

void Widget::updateSize(const Constraints& constraints) {
    // An override wins over the texture; with neither, the size stays as it was, for example as
    // setSize left it. A texture 64 wide at effective scale 1.5 asks for 96 before the constraints
    // apply.
    if (sizeOverride) {
        // The override's minimum height: in every fixed-size override both are equal.
        size.x = ClampToRange(sizeOverride->maxWidth * effectiveScale, constraints.minWidth, constraints.maxWidth);
        size.y = ClampToRange(sizeOverride->minHeight * effectiveScale, constraints.minHeight, constraints.maxHeight);
    } else if (texture) {
        size.x = ClampToRange(static_cast<float>(texture->width) * effectiveScale, constraints.minWidth,
                              constraints.maxWidth);
        size.y = ClampToRange(static_cast<float>(texture->height) * effectiveScale, constraints.minHeight,
                              constraints.maxHeight);
    }
}

void Widget::updateScale(float parentScale) {
    // A layout hands its own effectiveScale to its children as parentScale, so scales multiply
    // down the tree: 1.5 above and 2 here give 3.
    effectiveScale = parentScale * scale;
}

void Widget::updateDrawRect(const glm::vec2& origin) {
    // Holds x, y, width and height; the size is already scaled, while position is added as it is.
    drawRect = glm::vec4(origin + position, size);
}

} // namespace kwui
