#include "kwui/ImControlWindow.h"

#include "gfx/fx/Effect.h"

namespace kwui {

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 500;
constexpr int kMargin = 100;

} // namespace

ImControlWindow::ImControlWindow(const std::string& title, const std::shared_ptr<gfx::fx::Effect>& effect)
    : ImWindow(kWidth, kHeight, xplm_WindowDecorationRoundRectangle, false), effect(effect) {
    setTitle(title.c_str());
    // One window width right of the desktop's left margin, whatever the screen size.
    placeFromDesktopLowerLeft(getWidth() + kMargin, kMargin);
}

void ImControlWindow::doBuild() {
    if (auto shown = lockEffect()) {
        shown->buildDebugUI();
    }
}

} // namespace kwui
