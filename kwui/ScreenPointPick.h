#pragma once

#include "XPLM.h"

#include <functional>

namespace kwui {

// A window over the whole desktop, above every other, that takes the next click anywhere:
// presses and drags are swallowed; the release hands its position, converted to frame-buffer
// pixels, to the receiver and closes the window.
class ScreenPointPick {
public:
    using Receiver = std::function<void(int x, int y)>;

    explicit ScreenPointPick(Receiver receiver);
    ~ScreenPointPick();
    ScreenPointPick(const ScreenPointPick&) = delete;
    ScreenPointPick& operator=(const ScreenPointPick&) = delete;

    // Null once the pick is over.
    XPLMWindowID getXWindow() const { return window; }

private:
    static int handleClick(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
    void finish(int x, int y);
    void close();

    Receiver receiver;
    XPLMWindowID window = nullptr;
};

} // namespace kwui
