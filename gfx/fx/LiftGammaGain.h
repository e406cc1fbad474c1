#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Grades shadows, midtones and highlights per channel; three scalars set all channels of their
// vector whenever they change.
class LiftGammaGain : public Effect {
public:
    static constexpr const char* cName = "Lift, Gamma & Gain";

    LiftGammaGain();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
    void updatePassValues() override;
};

} // namespace gfx::fx
