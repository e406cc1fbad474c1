#pragma once

#include "XPLM.h"
#include "kwui/HandleResult.h"
#include "kwui/MouseBtnState.h"

#include <memory>
#include <optional>

namespace korvid {

class Korvid;
class UI;

// The invisible full-screen window that passes the simulator's mouse and keyboard input to the
// overlay UI while it is shown; hidden, every event goes on to the simulator.
class KorvidOverlay {
public:
    // Throws std::runtime_error when the simulator refuses the window.
    explicit KorvidOverlay(std::weak_ptr<Korvid> controller);
    ~KorvidOverlay();
    KorvidOverlay(const KorvidOverlay&) = delete;
    KorvidOverlay& operator=(const KorvidOverlay&) = delete;

    XPLMWindowID getXWindow() const { return window; }
    // Hands the keyboard back to the simulator when the overlay holds it.
    void releaseKeyboard();

private:
    static int handleLeftClick(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
    static int handleRightClick(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
    static XPLMCursorStatus handleCursor(XPLMWindowID window, int x, int y, void* refcon);
    static void handleKey(XPLMWindowID window, char key, XPLMKeyFlags flags, char virtualKey, void* refcon,
                          int losingFocus);

    // The UI of a live controller whose overlay is shown, else null (logged when the controller
    // is gone). `owner` keeps the controller alive while the event is handled.
    UI* shownUI(std::shared_ptr<Korvid>& owner) const;
    using ButtonHandler = kwui::HandleResult (UI::*)(float x, float y, kwui::MouseBtnState state);
    // What the UI answered, or nothing when the event is not the UI's.
    std::optional<kwui::HandleResult> routeButton(int x, int y, XPLMMouseStatus status, ButtonHandler handler,
                                                  bool& held);
    void letGoWhileHidden(const std::shared_ptr<Korvid>& owner, int x, int y, XPLMMouseStatus status,
                          ButtonHandler handler, bool& held);
    int onLeftClick(int x, int y, XPLMMouseStatus status);
    int onRightClick(int x, int y, XPLMMouseStatus status);
    void onCursor(int x, int y);
    void onKey(char key, XPLMKeyFlags flags);
    void followKeyboardWish(const UI& ui);

    std::weak_ptr<Korvid> controller;
    XPLMWindowID window = nullptr;
    // A press of that button went to the UI and its release has not yet come.
    bool leftHeld = false;
    bool rightHeld = false;
};

} // namespace korvid
