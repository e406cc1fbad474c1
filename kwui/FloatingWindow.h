#pragma once

#include "XPLM.h"
#include "kwui/WindowCoordinates.h"

#include <array>
#include <functional>

namespace kwui {

// One simulator window; the simulator's callbacks become virtual operations. The object is the
// window's reference constant, so it must outlive the window.
class FloatingWindow {
public:
    using DrawCallback = std::function<void(FloatingWindow&)>;
    using ClickCallback = std::function<void(FloatingWindow&, int x, int y, int status)>;
    using CloseCallback = std::function<void(FloatingWindow&)>;
    using KeyCallback = std::function<void(FloatingWindow&, char key, char virtualKey, int flags)>;

    // Room kept above a decorated window's top for the simulator's title bar.
    static constexpr int kTitleBarHeight = 30;

    FloatingWindow(int width, int height, int decoration);
    virtual ~FloatingWindow();
    FloatingWindow(const FloatingWindow&) = delete;
    FloatingWindow& operator=(const FloatingWindow&) = delete;

    virtual void onDraw();
    virtual int onClick(int x, int y, int status);
    virtual int onRightClick(int x, int y, int status);
    virtual void onKey(char key, int flags, char virtualKey, bool losingFocus);
    virtual int getCursor(int x, int y);
    virtual int onMouseWheel(int x, int y, int wheel, int clicks);

    void setDrawCallback(DrawCallback callback) { drawCallback = std::move(callback); }
    void setClickCallback(ClickCallback callback) { clickCallback = std::move(callback); }
    void setCloseCallback(CloseCallback callback) { closeCallback = std::move(callback); }
    void setKeyCallback(KeyCallback callback) { keyCallback = std::move(callback); }

    void setTitle(const char* title);
    void setVisible(bool visible);
    bool isVisible() const;
    void requestInputFocus(bool take);
    bool hasInputFocus() const;
    XPLMWindowID getXWindow() const { return window; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    void reportClose();
    // Moves the window, at its construction size, to this many boxels right of and above the
    // global desktop's lower left corner, which need not be (0, 0); as far as it must to lie on
    // the desktop, sized down where it is larger.
    void placeFromDesktopLowerLeft(int right, int up);

    void updateMatrices();
    void boxelsToNative(int x, int y, int& outX, int& outY) const;

private:
    struct Rect {
        int left, top, right, bottom;
    };
    static Rect desktop();
    Rect fitOnDesktop(int left, int top) const;
    Rect initialRect() const;
    void createWindow();
    void moveFromOrToVR();

    XPLMWindowID window = nullptr;
    int width;
    int height;
    int decoration;
    bool inVR = false;
    XPLMDataRef vrEnabledRef = nullptr;
    XPLMDataRef modelviewRef = nullptr;
    XPLMDataRef viewportRef = nullptr;
    XPLMDataRef projectionRef = nullptr;
    std::array<float, 16> modelview{};
    std::array<float, 16> projection{};
    std::array<int, 4> viewport{};
    DrawCallback drawCallback;
    ClickCallback clickCallback;
    CloseCallback closeCallback;
    KeyCallback keyCallback;
};

} // namespace kwui
