/*
 * Puts a mouse pick of the focus point ahead of the controls the base class builds. The button
 * runs samplingAction, which opens a pick, and the picked position goes to the effect.
 */
#include "kwui/XpCinematicDoFControl.h"

#include "gfx/fx/CinematicDoF.h"

#include <imgui/imgui.h>

#include <utility>

namespace kwui {

XpCinematicDoFControl::XpCinematicDoFControl(std::shared_ptr<gfx::fx::Effect> effect)
    : ImControlWindow(gfx::fx::CinematicDoF::cName, effect), samplingAction([this] { initiateMouseFocusSampling(); }) {}

XpCinematicDoFControl::~XpCinematicDoFControl() = default;

void XpCinematicDoFControl::doBuild() {
    // The button shows whether the header is open or not.
    ImGui::CollapsingHeader("Actions");
    if (ImGui::Button("Set depth sample coord with mouse") && samplingAction) {
        samplingAction();
    }
    ImControlWindow::doBuild();
}

void XpCinematicDoFControl::initiateMouseFocusSampling() {
    std::weak_ptr<gfx::fx::Effect> effect = lockEffect();
    // The callback holds the effect weakly, so an open pick does not keep it alive; once it is
    // gone, a pick does nothing.
    pickWindow = std::make_unique<ScreenPointPick>([effect](int x, int y) {
        if (auto depthOfField = std::dynamic_pointer_cast<gfx::fx::CinematicDoF>(effect.lock())) {
            depthOfField->setFocusDistSampleByWinCoord(x, y);
        }
    });
}

} // namespace kwui
