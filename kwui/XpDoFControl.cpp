#include "kwui/XpDoFControl.h"

#include "gfx/fx/DepthOfField.h"

namespace kwui {

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 500;

} // namespace

XpDoFControl::XpDoFControl(const std::shared_ptr<gfx::fx::DepthOfField>& effect)
    : ImWindow(kWidth, kHeight, xplm_WindowDecorationRoundRectangle, false), effect(effect),
      control(effect, [this] { initiateMouseFocusSampling(); }) {
    setTitle("Depth of Field Effect Controls");
}

void XpDoFControl::initiateMouseFocusSampling() {
    // Held by the receiver, so the pick reaches the effect even if everything else let it go.
    pickWindow.reset();
    pickWindow = std::make_unique<ScreenPointPick>(
        [target = effect](int x, int y) { target->setFocusDistSampleByWinCoord(x, y); });
}

void XpDoFControl::doBuild() {
    control.buildControls();
}

} // namespace kwui
