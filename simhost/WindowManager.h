#pragma once

#include "XPLM.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace simhost {

// The global desktop in boxels, y up; its lower left corner need not be (0, 0).
struct DesktopBounds {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The plug-ins' windows in the simulator's global desktop coordinates (boxels, y up).
class WindowManager {
public:
    struct Window {
        int id = 0;  // 1, 2, ... in creation order; the report names windows by it
        XPLMCreateWindow_t params{};
        XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
        int left = 0, top = 0, right = 0, bottom = 0;
        bool visible = false;
        int positioningMode = xplm_WindowPositionFree;
        int monitor = -1;
        std::string title;
        bool destroyed = false;
    };

    using WindowPtr = std::shared_ptr<Window>;

    XPLMWindowID create(const XPLMCreateWindow_t& params, XPLMPluginID owner);
    // The callbacks of a creation record of that size that are null, by their field names.
    static std::vector<std::string> missingCallbacks(const XPLMCreateWindow_t& params, int structSize);
    void destroy(XPLMWindowID id);
    Window* get(XPLMWindowID id);

    // Live windows in drawing order: by layer, then creation order.
    std::vector<WindowPtr> drawingOrder() const;
    // The same into a list the caller keeps, so a frame's drawing allocates nothing once it has grown.
    void drawingOrder(std::vector<WindowPtr>& into) const;
    // The topmost visible window under a point, or null.
    WindowPtr windowAt(int x, int y) const;
    // The visible windows under a point, topmost first.
    std::vector<WindowPtr> windowsAt(int x, int y) const;

    void setDesktop(const DesktopBounds& bounds) { desktop = bounds; }
    void fitFullScreen(Window& window) const;

    void takeFocus(XPLMWindowID id) { focused = id; }
    XPLMWindowID focus() const { return focused; }

    // The windows that took the left and the right button's press, until its release.
    WindowPtr capturedByMouse;
    WindowPtr capturedByRightMouse;

    nlohmann::json describe() const;

private:
    std::vector<WindowPtr> windows;
    XPLMWindowID focused = nullptr;
    int nextId = 1;
    DesktopBounds desktop;
};

} // namespace simhost
