#include "kwui/ScreenPointPick.h"

#include "foundation/CallbackGuard.h"
#include "kwui/WindowCoordinates.h"
#include "kwui/WindowDefaults.h"

#include <utility>

namespace kwui {

ScreenPointPick::ScreenPointPick(Receiver receiver) : receiver(std::move(receiver)) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    XPLMGetScreenBoundsGlobal(&params.left, &params.top, &params.right, &params.bottom);
    params.visible = 1;
    params.drawWindowFunc = drawNothing;
    params.handleMouseClickFunc = handleClick;
    // Only the left click picks: keys are dropped, the cursor stays the simulator's, the wheel
    // and right clicks go on below.
    params.handleKeyFunc = ignoreKey;
    params.handleCursorFunc = defaultCursor;
    params.handleMouseWheelFunc = passWheel;
    params.handleRightClickFunc = passClick;
    params.refcon = this;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerModal;
    window = XPLMCreateWindowEx(&params);
    if (window == nullptr) {
        logger::log(logger::Level::error, "kwui", "Couldn't create the screen point pick window");
    }
}

ScreenPointPick::~ScreenPointPick() { close(); }

int ScreenPointPick::handleClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    if (status == xplm_MouseUp) {
        callback::guard(logger::Level::error, "kwui", "Exception in screen point pick: {}",
                        [&] { static_cast<ScreenPointPick*>(refcon)->finish(x, y); });
    }
    return 1;
}

void ScreenPointPick::finish(int x, int y) {
    const glm::ivec2 pixel = korvid::getScalingAdjustedWindowCoord(window, x, y);
    // Closed first and called through a copy: the receiver may start the next pick, which
    // destroys this one.
    close();
    if (Receiver deliver = receiver) {
        deliver(pixel.x, pixel.y);
    }
}

void ScreenPointPick::close() {
    if (window != nullptr) {
        XPLMDestroyWindow(window);
        window = nullptr;
    }
}

} // namespace kwui
