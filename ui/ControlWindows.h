#pragma once

#include "kwui/ImWindow.h"

#include <memory>

namespace korvid {

class Korvid;

// A control window of the "Advanced" menu: an immediate-mode window whose content is one of the
// controller's content builders, reached through a weak reference and locked for each frame.
class ControllerWindow : public kwui::ImWindow {
public:
    using Builder = void (Korvid::*)();

    ControllerWindow(std::weak_ptr<Korvid> controller, const char* title, const char* category, Builder builder);

protected:
    void doBuild() override;

private:
    std::weak_ptr<Korvid> controller;
    const char* category;
    Builder builder;
};

class KorvidEffectsControlWindow : public ControllerWindow {
public:
    explicit KorvidEffectsControlWindow(std::weak_ptr<Korvid> controller);
};

class QuickPresetConfigWindow : public ControllerWindow {
public:
    explicit QuickPresetConfigWindow(std::weak_ptr<Korvid> controller);
};

class ScreenshotOverlayControls : public ControllerWindow {
public:
    explicit ScreenshotOverlayControls(std::weak_ptr<Korvid> controller);
};

class KorvidTestControlPanel : public ControllerWindow {
public:
    explicit KorvidTestControlPanel(std::weak_ptr<Korvid> controller);
};

namespace ui {

// Shows the window again, or makes it on first use.
template <typename Window> void showControlWindow(std::shared_ptr<Window>& window, std::weak_ptr<Korvid> controller) {
    if (window) {
        window->setVisible(true);
    } else {
        window = std::make_shared<Window>(std::move(controller));
    }
}

} // namespace ui

} // namespace korvid
