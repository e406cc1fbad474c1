#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Darkens the frame towards its borders, around a movable centre or along fixed borders.
class Vignette : public Effect {
public:
    static constexpr const char* cName = "Vignette";

    Vignette();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
