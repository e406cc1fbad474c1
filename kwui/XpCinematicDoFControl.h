#pragma once

#include "kwui/ImControlWindow.h"
#include "kwui/ScreenPointPick.h"

#include <functional>
#include <memory>

namespace kwui {

// The depth of field's control window: its own controls, after an action that picks the focus
// point with one click anywhere on the screen.
class XpCinematicDoFControl : public ImControlWindow {
public:
    explicit XpCinematicDoFControl(std::shared_ptr<gfx::fx::Effect> effect);
    ~XpCinematicDoFControl() override;

protected:
    void doBuild() override;

private:
    void initiateMouseFocusSampling();

    std::function<void()> samplingAction;
    // Declared last so that it goes first: an open pick refers to the effect through this window.
    std::unique_ptr<ScreenPointPick> pickWindow;
};

} // namespace kwui
