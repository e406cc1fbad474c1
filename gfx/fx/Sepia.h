#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Blends the frame towards its colour multiplied by a tint.
class Sepia : public Effect {
public:
    static constexpr const char* cName = "Sepia";

    Sepia();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
