#pragma once

#include "kwui/DoFControl.h"
#include "kwui/ImWindow.h"
#include "kwui/ScreenPointPick.h"

#include <memory>

namespace gfx::fx {
class DepthOfField;
}

namespace kwui {

// A simulator window with the simple depth of field's controls, whose "Sample with mouse" takes
// the focus point from the next click anywhere on the screen.
class XpDoFControl : public ImWindow {
public:
    explicit XpDoFControl(const std::shared_ptr<gfx::fx::DepthOfField>& effect);

    // Opens a pick window; an open one is closed first.
    void initiateMouseFocusSampling();

protected:
    void doBuild() override;

private:
    std::shared_ptr<gfx::fx::DepthOfField> effect;
    DoFControl control;
    // Goes with this window, so no pick outlives the window that opened it.
    std::unique_ptr<ScreenPointPick> pickWindow;
};

} // namespace kwui
