/*
 * Keeps the plug-in windows in creation order and derives drawing order and mouse hits from it.
 * The handle a plug-in holds is the address of the Window object, which the lookups compare with
 * the list. Lists of windows are handed out as shared pointers, so a window destroyed while a
 * caller walks such a list stays in memory until the caller lets go.
 */
#include "simhost/WindowManager.h"

#include <algorithm>
#include <cstddef>

namespace simhost {

// Returns the object's address as the handle; the counter in window->id is a separate number,
// which describe reports.
XPLMWindowID WindowManager::create(const XPLMCreateWindow_t& params, XPLMPluginID owner) {
    auto window = std::make_shared<Window>();
    window->id = nextId++;
    window->params = params;
    window->owner = owner;
    window->left = params.left;
    window->top = params.top;
    window->right = params.right;
    window->bottom = params.bottom;
    window->visible = params.visible != 0;
    windows.push_back(window);
    return window.get();
}

// A callback counts as missing only if its whole pointer fits in structSize. With 8-byte pointers,
// a field at offset 64 needs a size of at least 72. The pointers are read before that test, so
// params must be a full-size struct even when structSize is smaller.
std::vector<std::string> WindowManager::missingCallbacks(const XPLMCreateWindow_t& params, int structSize) {
    struct Field {
        const char* name;
        std::size_t offset;
        bool missing;
    };
    // An older, shorter record ends before the right-click field; it does not ask for that one.
    const Field fields[] = {
        {"drawWindowFunc", offsetof(XPLMCreateWindow_t, drawWindowFunc), params.drawWindowFunc == nullptr},
        {"handleMouseClickFunc", offsetof(XPLMCreateWindow_t, handleMouseClickFunc),
         params.handleMouseClickFunc == nullptr},
        {"handleKeyFunc", offsetof(XPLMCreateWindow_t, handleKeyFunc), params.handleKeyFunc == nullptr},
        {"handleCursorFunc", offsetof(XPLMCreateWindow_t, handleCursorFunc), params.handleCursorFunc == nullptr},
        {"handleMouseWheelFunc", offsetof(XPLMCreateWindow_t, handleMouseWheelFunc),
         params.handleMouseWheelFunc == nullptr},
        {"handleRightClickFunc", offsetof(XPLMCreateWindow_t, handleRightClickFunc),
         params.handleRightClickFunc == nullptr},
    };
    std::vector<std::string> missing;
    for (const Field& field : fields) {
        // A negative size is raised to 0 first, as the cast would turn it into a huge one.
        if (field.missing && field.offset + sizeof(void*) <= static_cast<std::size_t>(std::max(structSize, 0))) {
            missing.emplace_back(field.name);
        }
    }
    return missing;
}

// An unknown id is ignored. The destroyed flag tells holders of a shared pointer that the window
// is gone, and focus and captures are released before the erase, which invalidates the iterator
// they are compared through.
void WindowManager::destroy(XPLMWindowID id) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [id](const WindowPtr& window) { return window.get() == id; });
    if (it == windows.end()) {
        return;
    }
    (*it)->destroyed = true;
    if (focused == id) {
        focused = nullptr;
    }
    if (capturedByMouse == *it) {
        capturedByMouse.reset();
    }
    if (capturedByRightMouse == *it) {
        capturedByRightMouse.reset();
    }
    windows.erase(it);
}

WindowManager::Window* WindowManager::get(XPLMWindowID id) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [id](const WindowPtr& window) { return window.get() == id; });
    return it == windows.end() ? nullptr : it->get();
}

// Lowest layer first, so later windows cover earlier ones; the stable sort keeps creation order
// within a layer.
std::vector<WindowManager::WindowPtr> WindowManager::drawingOrder() const {
    std::vector<WindowPtr> ordered = windows;
    std::stable_sort(ordered.begin(), ordered.end(), [](const WindowPtr& a, const WindowPtr& b) {
        return a->params.layer < b->params.layer;
    });
    return ordered;
}

// Replaces the contents of into, reusing its capacity. Layers 0, 2, 0 become 0, 0, 2: the last
// window moves past the 2 and stops behind its equal.
void WindowManager::drawingOrder(std::vector<WindowPtr>& into) const {
    into.assign(windows.begin(), windows.end());
    // An insertion sort keeps creation order within a layer and needs no buffer.
    for (std::size_t i = 1; i < into.size(); ++i) {
        for (std::size_t j = i; j > 0 && into[j - 1]->params.layer > into[j]->params.layer; --j) {
            std::swap(into[j - 1], into[j]);
        }
    }
}

WindowManager::WindowPtr WindowManager::windowAt(int x, int y) const {
    auto under = windowsAt(x, y);
    return under.empty() ? nullptr : under.front();
}

// Walks the drawing order backwards, so the frontmost window comes first. Left and bottom edges
// are inside, right and top are not: a window from 0 to 100 covers x = 0 to 99, and neighbours
// sharing an edge never both match.
std::vector<WindowManager::WindowPtr> WindowManager::windowsAt(int x, int y) const {
    auto ordered = drawingOrder();
    std::vector<WindowPtr> under;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        const Window& window = **it;
        if (window.visible && x >= window.left && x < window.right && y >= window.bottom &&
            y < window.top) {
            under.push_back(*it);
        }
    }
    return under;
}

// Copies the current desktop bounds, so it must be called again after they change.
void WindowManager::fitFullScreen(Window& window) const {
    window.left = desktop.left;
    window.bottom = desktop.bottom;
    window.right = desktop.right;
    window.top = desktop.top;
}

// Windows are listed in creation order, not drawing order; geometry is left, top, right, bottom.
nlohmann::json WindowManager::describe() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& window : windows) {
        list.push_back({{"id", window->id},
                        {"title", window->title},
                        {"layer", window->params.layer},
                        {"decoration", window->params.decorateAsFloatingWindow},
                        {"visible", window->visible},
                        {"positioningMode", window->positioningMode},
                        {"geometry", {window->left, window->top, window->right, window->bottom}},
                        {"keyboardFocus", focused == window.get()},
                        {"owner", window->owner}});
    }
    return list;
}

} // namespace simhost
