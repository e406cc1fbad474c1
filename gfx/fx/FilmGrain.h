#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Multiplies every pixel by a Gaussian grain that moves with the simulator's running time.
class FilmGrain : public Effect {
public:
    static constexpr const char* cName = "Film Grain";

    FilmGrain();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
