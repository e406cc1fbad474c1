#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Moves every pixel towards or away from its grey value under one of eighteen channel weightings.
class Saturation : public Effect {
public:
    static constexpr const char* cName = "Saturation";

    Saturation();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
