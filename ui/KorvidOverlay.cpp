#include "ui/KorvidOverlay.h"

#include "foundation/CallbackGuard.h"
#include "foundation/Logger.h"
#include "kwui/SimulatorKey.h"
#include "kwui/WindowCoordinates.h"
#include "kwui/WindowDefaults.h"
#include "plugin/Korvid.h"
#include "ui/UI.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace korvid {

namespace {

constexpr const char* kOverlayLogCategory = "KorvidOverlay";
constexpr int kPassThrough = 0;
constexpr int kConsumed = 1;

KorvidOverlay& self(void* refcon) {
    return *static_cast<KorvidOverlay*>(refcon);
}

// Runs a handler; after an exception the keyboard goes back to the simulator, so a half-handled
// event never strands it in the overlay, and `fallback` is answered.
template <typename Body> int guarded(void* refcon, std::string_view format, int fallback, Body&& body) {
    bool finished = false;
    const int result = callback::guard(logger::Level::error, kOverlayLogCategory, format, fallback, [&] {
        const int answer = body();
        finished = true;
        return answer;
    });
    if (!finished) {
        self(refcon).releaseKeyboard();
    }
    return result;
}

kwui::MouseBtnState buttonState(XPLMMouseStatus status) {
    return static_cast<kwui::MouseBtnState>(status);
}

int answer(kwui::HandleResult result) {
    return result != kwui::HandleResult::Ignored ? kConsumed : kPassThrough;
}

} // namespace

KorvidOverlay::KorvidOverlay(std::weak_ptr<Korvid> controller) : controller(std::move(controller)) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    XPLMGetScreenBoundsGlobal(&params.left, &params.top, &params.right, &params.bottom);
    params.visible = 1;
    params.drawWindowFunc = kwui::drawNothing;
    params.handleMouseClickFunc = handleLeftClick;
    params.handleKeyFunc = handleKey;
    params.handleCursorFunc = handleCursor;
    // Every wheel event goes on to the simulator.
    params.handleMouseWheelFunc = kwui::passWheel;
    params.refcon = this;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerFlightOverlay;
    params.handleRightClickFunc = handleRightClick;
    window = XPLMCreateWindowEx(&params);
    if (window == nullptr) {
        throw std::runtime_error("Couldn't create window");
    }
    XPLMSetWindowPositioningMode(window, xplm_WindowFullScreenOnMonitor, -1);
}

KorvidOverlay::~KorvidOverlay() {
    releaseKeyboard();
    XPLMDestroyWindow(window);
}

void KorvidOverlay::releaseKeyboard() {
    if (XPLMHasKeyboardFocus(window) != 0) {
        XPLMTakeKeyboardFocus(nullptr);
    }
}

int KorvidOverlay::handleLeftClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    return guarded(refcon, "Exception in overlay click: {}", kConsumed,
                   [&] { return self(refcon).onLeftClick(x, y, status); });
}

int KorvidOverlay::handleRightClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    return guarded(refcon, "Exception in overlay right click: {}", kConsumed,
                   [&] { return self(refcon).onRightClick(x, y, status); });
}

XPLMCursorStatus KorvidOverlay::handleCursor(XPLMWindowID, int x, int y, void* refcon) {
    return guarded(refcon, "Exception in overlay cursor: {}", xplm_CursorDefault, [&] {
        self(refcon).onCursor(x, y);
        return static_cast<int>(xplm_CursorDefault);
    });
}

void KorvidOverlay::handleKey(XPLMWindowID, char key, XPLMKeyFlags flags, char virtualKey, void* refcon,
                              int losingFocus) {
    // A focus-loss notice carries no key.
    if (losingFocus != 0) {
        return;
    }
    guarded(refcon, "Exception in overlay key: {}", kPassThrough, [&] {
        self(refcon).onKey(kwui::typedCharacter(key, flags, virtualKey), flags);
        return kPassThrough;
    });
}

UI* KorvidOverlay::shownUI(std::shared_ptr<Korvid>& owner) const {
    owner = controller.lock();
    if (!owner) {
        logger::log(logger::Level::warn, kOverlayLogCategory, "Can't lock Korvid pointer");
        return nullptr;
    }
    if (!owner->isXpUiOverlayActive()) {
        return nullptr;
    }
    return owner->getUI().get();
}

// Drags reach the UI as pointer moves; presses and releases go to the button's own handler.
// `held` records a press the UI took, whose release must reach it even after hiding.
std::optional<kwui::HandleResult> KorvidOverlay::routeButton(int x, int y, XPLMMouseStatus status,
                                                             ButtonHandler handler, bool& held) {
    std::shared_ptr<Korvid> owner;
    UI* ui = shownUI(owner);
    if (ui == nullptr) {
        letGoWhileHidden(owner, x, y, status, handler, held);
        return std::nullopt;
    }
    const glm::vec2 pixel(getScalingAdjustedWindowCoord(window, x, y));
    if (status == xplm_MouseDrag) {
        return ui->onMousePosition(pixel.x, pixel.y);
    }
    if (status != xplm_MouseDown && status != xplm_MouseUp) {
        return std::nullopt;
    }
    const kwui::HandleResult result = (ui->*handler)(pixel.x, pixel.y, buttonState(status));
    held = status == xplm_MouseDown && result != kwui::HandleResult::Ignored;
    followKeyboardWish(*ui);
    return result;
}

// Hidden while a button the UI took is held: its release still goes on, so the pressed widget
// ends its gesture instead of following the pointer once the overlay is shown again.
void KorvidOverlay::letGoWhileHidden(const std::shared_ptr<Korvid>& owner, int x, int y, XPLMMouseStatus status,
                                     ButtonHandler handler, bool& held) {
    if (!held || status != xplm_MouseUp) {
        return;
    }
    held = false;
    if (owner && owner->getUI()) {
        const glm::vec2 pixel(getScalingAdjustedWindowCoord(window, x, y));
        (owner->getUI().get()->*handler)(pixel.x, pixel.y, buttonState(status));
    }
}

int KorvidOverlay::onLeftClick(int x, int y, XPLMMouseStatus status) {
    const auto result = routeButton(x, y, status, &UI::onLeftMouse, leftHeld);
    return result ? answer(*result) : kPassThrough;
}

int KorvidOverlay::onRightClick(int x, int y, XPLMMouseStatus status) {
    const auto result = routeButton(x, y, status, &UI::onRightMouse, rightHeld);
    return result ? answer(*result) : kPassThrough;
}

// The overlay holds the keyboard exactly while a name is typed, so no key of the simulator's is
// lost to a drag or a click.
void KorvidOverlay::followKeyboardWish(const UI& ui) {
    if (ui.wantsKeyboard()) {
        XPLMTakeKeyboardFocus(window);
    } else {
        // Only the overlay's own hold is given up; another window's keyboard stays with it.
        releaseKeyboard();
    }
}

void KorvidOverlay::onCursor(int x, int y) {
    std::shared_ptr<Korvid> owner;
    if (UI* ui = shownUI(owner)) {
        const glm::vec2 pixel(getScalingAdjustedWindowCoord(window, x, y));
        ui->onMousePosition(pixel.x, pixel.y);
    }
}

void KorvidOverlay::onKey(char key, XPLMKeyFlags flags) {
    std::shared_ptr<Korvid> owner;
    UI* ui = shownUI(owner);
    if (ui == nullptr) {
        // Hidden, the overlay has no use for the keyboard: the simulator gets it back.
        releaseKeyboard();
        return;
    }
    ui->onKeyboardEvent(key, flags);
    followKeyboardWish(*ui);
}

} // namespace korvid
