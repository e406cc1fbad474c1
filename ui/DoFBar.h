#pragma once

#include "kwui/Button.h"
#include "kwui/Container.h"
#include "ui/components/HorizontalSelector.h"

#include <functional>
#include <memory>

namespace gfx {
class Texture;
} // namespace gfx

namespace korvid::ui {

// The top row of the depth-of-field panel: its title, the focus-mode selector and the target
// button that starts the focus-point pick.
class DoFBar {
public:
    // The values are the selector's option indices.
    enum class FocusMode : int { automatic = 0, manual = 1 };

    DoFBar(std::shared_ptr<gfx::Texture> depthOfFieldIcon, std::shared_ptr<gfx::Texture> targetIcon);

    // Binds the selector and the button to copies of the two callbacks as they are now; assign
    // both before.
    void wireCallbacks();

    std::function<void(FocusMode mode)> onFocusModeChange;
    std::function<void()> onFocusPointPick;
    std::shared_ptr<kwui::Container> container;
    // Its arrows point to it, so whoever keeps the row keeps the selector too.
    std::shared_ptr<component::HorizontalSelector> focusModeSelector;
    std::shared_ptr<kwui::Button> focusPointButton;
};

} // namespace korvid::ui
