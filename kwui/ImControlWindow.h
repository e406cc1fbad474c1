#pragma once

#include "kwui/ImWindow.h"

#include <memory>
#include <string>

namespace gfx::fx {
class Effect;
}

namespace kwui {

// The control window of one effect: its content is the effect's own debug UI. The effect is held
// weakly, since the effect keeps its window: dropping the effect releases both.
class ImControlWindow : public ImWindow {
public:
    ImControlWindow(const std::string& title, const std::shared_ptr<gfx::fx::Effect>& effect);

protected:
    void doBuild() override;
    std::shared_ptr<gfx::fx::Effect> lockEffect() const { return effect.lock(); }

private:
    std::weak_ptr<gfx::fx::Effect> effect;
};

} // namespace kwui
