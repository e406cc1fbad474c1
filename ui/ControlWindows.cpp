/*
 * Gives the control windows a common frame and binds each to one content builder of the
 * controller. A subclass adds only a title, a log category and a member-function pointer; the
 * shared base stores them, sets the size and place, and calls the builder from doBuild. The window
 * holds the controller weakly, so an open window never keeps it alive.
 */
#include "ui/ControlWindows.h"

#include "foundation/Logger.h"
#include "plugin/Korvid.h"

namespace korvid {

namespace {
constexpr int kWidth = 450;
constexpr int kHeight = 500;
constexpr int kLeft = 50;
constexpr int kBottom = 100;
} // namespace

ControllerWindow::ControllerWindow(std::weak_ptr<Korvid> controller, const char* title, const char* category,
                                   Builder builder)
    : kwui::ImWindow(kWidth, kHeight, 1, false), controller(std::move(controller)), category(category),
      builder(builder) {
    setTitle(title);
    placeFromDesktopLowerLeft(kLeft, kBottom);
}

void ControllerWindow::doBuild() {
    // The locked pointer stays in scope until the builder returns, so the controller can't be
    // destroyed halfway through drawing. Once it is gone, each build logs the warning and draws
    // nothing.
    const std::shared_ptr<Korvid> owner = controller.lock();
    if (!owner) {
        logger::log(logger::Level::warn, category, "Can't lock Korvid pointer");
        return;
    }
    ((*owner).*builder)();
}

KorvidEffectsControlWindow::KorvidEffectsControlWindow(std::weak_ptr<Korvid> controller)
    : ControllerWindow(std::move(controller), "Korvid Effects Control", "EffectsControlWindow",
                       &Korvid::buildEffectsControlUI) {}

QuickPresetConfigWindow::QuickPresetConfigWindow(std::weak_ptr<Korvid> controller)
    : ControllerWindow(std::move(controller), "Korvid Quick Preset Control", "QuickPresetConfigWindow",
                       &Korvid::buildQuickPresetConfigUI) {}

// The title's spelling is the one users know the window by.
ScreenshotOverlayControls::ScreenshotOverlayControls(std::weak_ptr<Korvid> controller)
    : ControllerWindow(std::move(controller), "Screnshot Overlay", "KorvidOverlay",
                       &Korvid::buildScreenshotOverlayControls) {}

KorvidTestControlPanel::KorvidTestControlPanel(std::weak_ptr<Korvid> controller)
    : ControllerWindow(std::move(controller), "Korvid", "KorvidOverlay", &Korvid::buildControlPanelUI) {}

} // namespace korvid
