/*
 * Wraps one X-Plane window in an object. The simulator calls the free functions below with the
 * object as refcon, and each forwards to a method inside a guard that handles exceptions.
 * Placement goes through fitOnDesktop, in global desktop coordinates whose y grows upwards. The VR
 * state is tracked so that the window changes its positioning mode only on a switch. Converting a
 * point to native pixels uses matrices stored by an earlier updateMatrices call.
 */
#include "kwui/FloatingWindow.h"

#include "foundation/CallbackGuard.h"

#include <algorithm>
#include <stdexcept>

namespace kwui {

namespace {

constexpr int kDefaultOffset = 100;
constexpr const char* kFloatingWindowLogCategory = "kwui";

// The refcon is the `this` that createWindow passed, so the object must stay at the same address
// for as long as the window exists.
FloatingWindow& self(void* refcon) {
    return *static_cast<FloatingWindow*>(refcon);
}

// X-Plane calls through a C interface, which an exception must not cross; the same holds for each
// handler below.
void drawWindow(XPLMWindowID, void* refcon) {
    callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window drawing: {}",
                    [&] { self(refcon).onDraw(); });
}

// The 1 before the lambda is the result when the handler throws: the click still counts as
// consumed.
int handleClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    return callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window click: {}", 1,
                           [&] { return self(refcon).onClick(x, y, status); });
}

int handleRightClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    return callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window right click: {}", 1,
                           [&] { return self(refcon).onRightClick(x, y, status); });
}

void handleKey(XPLMWindowID, char key, XPLMKeyFlags flags, char virtualKey, void* refcon, int losingFocus) {
    callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window key: {}",
                    [&] { self(refcon).onKey(key, flags, virtualKey, losingFocus != 0); });
}

// Falls back to the default cursor when the handler throws.
XPLMCursorStatus handleCursor(XPLMWindowID, int x, int y, void* refcon) {
    return callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window cursor: {}",
                           static_cast<int>(xplm_CursorDefault), [&] { return self(refcon).getCursor(x, y); });
}

int handleWheel(XPLMWindowID, int x, int y, int wheel, int clicks, void* refcon) {
    return callback::guard(logger::Level::error, kFloatingWindowLogCategory, "Exception in window wheel: {}", 1,
                           [&] { return self(refcon).onMouseWheel(x, y, wheel, clicks); });
}

} // namespace

FloatingWindow::FloatingWindow(int width, int height, int decoration)
    : width(width), height(height), decoration(decoration) {
    // The lookups must precede createWindow, which reads the VR dataref before it returns.
    vrEnabledRef = XPLMFindDataRef("sim/graphics/VR/enabled");
    modelviewRef = XPLMFindDataRef("sim/graphics/view/modelview_matrix");
    viewportRef = XPLMFindDataRef("sim/graphics/view/viewport");
    projectionRef = XPLMFindDataRef("sim/graphics/view/projection_matrix");
    createWindow();
}

// Ends the callbacks into this object before its members go away.
FloatingWindow::~FloatingWindow() {
    XPLMDestroyWindow(window);
}

// The bounds may span several monitors, so left and bottom need not be 0.
FloatingWindow::Rect FloatingWindow::desktop() {
    Rect bounds{};
    XPLMGetScreenBoundsGlobal(&bounds.left, &bounds.top, &bounds.right, &bounds.bottom);
    return bounds;
}

// A scaled or small desktop can be smaller than the window: it is sized down to the desktop and
// moved onto it, its title bar, above its top, included.
FloatingWindow::Rect FloatingWindow::fitOnDesktop(int left, int top) const {
    const Rect bounds = desktop();
    const int titleBar = decoration == xplm_WindowDecorationNone ? 0 : kTitleBarHeight;
    // The inner maximum keeps the upper limit at 1 or more, since std::clamp is undefined when its
    // limits are reversed.
    const int fittedWidth = std::clamp(width, 1, std::max(1, bounds.right - bounds.left));
    const int fittedHeight = std::clamp(height, 1, std::max(1, bounds.top - titleBar - bounds.bottom));
    // On a desktop from 0 to 1920, a window 800 wide asked for at 1500 moves to 1120, so its right
    // edge meets the desktop's.
    const int fittedLeft = std::clamp(left, bounds.left, std::max(bounds.left, bounds.right - fittedWidth));
    // The lower limit keeps the bottom edge on the desktop, the upper one leaves room for the
    // title bar. The minimum keeps the limits in order when there is no usable height.
    const int fittedTop =
        std::clamp(top, std::min(bounds.bottom + fittedHeight, bounds.top - titleBar), bounds.top - titleBar);
    return {fittedLeft, fittedTop, fittedLeft + fittedWidth, fittedTop - fittedHeight};
}

FloatingWindow::Rect FloatingWindow::initialRect() const {
    const Rect bounds = desktop();
    return fitOnDesktop(bounds.left + kDefaultOffset, bounds.top - kDefaultOffset);
}

// Takes the distances from the desktop's lower left corner to the window's. Since fitOnDesktop
// expects a top edge, the height is added: 50 up with a height of 600 asks for a top 650 above the
// desktop's bottom.
void FloatingWindow::placeFromDesktopLowerLeft(int right, int up) {
    const Rect bounds = desktop();
    const Rect rect = fitOnDesktop(bounds.left + right, bounds.bottom + up + height);
    XPLMSetWindowGeometry(window, rect.left, rect.top, rect.right, rect.bottom);
}

void FloatingWindow::createWindow() {
    Rect rect = initialRect();
    XPLMCreateWindow_t params{};
    // Tells X-Plane which version of the structure, and so which fields, it is given.
    params.structSize = sizeof params;
    params.left = rect.left;
    params.top = rect.top;
    params.right = rect.right;
    params.bottom = rect.bottom;
    params.visible = 1;
    params.drawWindowFunc = drawWindow;
    params.handleMouseClickFunc = handleClick;
    params.handleKeyFunc = handleKey;
    params.handleCursorFunc = handleCursor;
    params.handleMouseWheelFunc = handleWheel;
    params.refcon = this;
    params.decorateAsFloatingWindow = decoration;
    params.layer = xplm_WindowLayerFloatingWindows;
    params.handleRightClickFunc = handleRightClick;
    window = XPLMCreateWindowEx(&params);
    // Thrown out of the constructor, so the destructor doesn't run and no null window is
    // destroyed.
    if (window == nullptr) {
        throw std::runtime_error("Couldn't create window");
    }
    // Applies the current VR state at once, for a window created while VR is already on.
    moveFromOrToVR();
}

// Acts only when the dataref and inVR disagree, so repeated calls don't reset a window the user
// has moved.
void FloatingWindow::moveFromOrToVR() {
    bool vrEnabled = XPLMGetDatai(vrEnabledRef) != 0;
    if (vrEnabled && !inVR) {
        XPLMSetWindowPositioningMode(window, xplm_WindowVR, -1);
        inVR = true;
    } else if (!vrEnabled && inVR) {
        // The positioning mode is freed before the geometry is set. The window returns to its
        // default place and size, not to those it had before VR.
        XPLMSetWindowPositioningMode(window, xplm_WindowPositionFree, -1);
        inVR = false;
        Rect rect = initialRect();
        XPLMSetWindowGeometry(window, rect.left, rect.top, rect.right, rect.bottom);
    }
}

void FloatingWindow::onDraw() {
    if (drawCallback) {
        drawCallback(*this);
    }
}

// Returns 1 with or without a callback, so the click is consumed and doesn't reach what lies
// behind the window.
int FloatingWindow::onClick(int x, int y, int status) {
    if (clickCallback) {
        clickCallback(*this, x, y, status);
    }
    return 1;
}

int FloatingWindow::onRightClick(int, int, int) {
    return 1;
}

void FloatingWindow::onKey(char key, int flags, char virtualKey, bool losingFocus) {
    // A call that reports lost focus carries no key press to pass on.
    if (!losingFocus && keyCallback) {
        keyCallback(*this, key, virtualKey, flags);
    }
}

int FloatingWindow::getCursor(int, int) {
    return xplm_CursorDefault;
}

int FloatingWindow::onMouseWheel(int, int, int, int) {
    return 1;
}

void FloatingWindow::setTitle(const char* title) {
    XPLMSetWindowTitle(window, title);
}

void FloatingWindow::setVisible(bool visible) {
    XPLMSetWindowIsVisible(window, visible ? 1 : 0);
}

bool FloatingWindow::isVisible() const {
    return XPLMGetWindowIsVisible(window) != 0;
}

void FloatingWindow::requestInputFocus(bool take) {
    // Passing null gives the keyboard back to X-Plane.
    XPLMTakeKeyboardFocus(take ? window : nullptr);
}

bool FloatingWindow::hasInputFocus() const {
    return XPLMHasKeyboardFocus(window) != 0;
}

// Only notifies the owner; the window is neither hidden nor destroyed here.
void FloatingWindow::reportClose() {
    if (closeCallback) {
        closeCallback(*this);
    }
}

// Stores 16 floats for each matrix and 4 integers for the viewport. Call it before boxelsToNative,
// and again once the view has changed, or the conversion uses old values.
void FloatingWindow::updateMatrices() {
    XPLMGetDatavf(modelviewRef, modelview.data(), 0, 16);
    XPLMGetDatavf(projectionRef, projection.data(), 0, 16);
    XPLMGetDatavi(viewportRef, viewport.data(), 0, 4);
}

void FloatingWindow::boxelsToNative(int x, int y, int& outX, int& outY) const {
    const glm::ivec2 native = projectToViewport(modelview.data(), projection.data(), viewport.data(), x, y);
    outX = native.x;
    outY = native.y;
}

} // namespace kwui
