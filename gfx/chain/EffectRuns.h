#pragma once

#include "gfx/fx/Effect.h"

#include <cstddef>
#include <memory>
#include <span>

namespace gfx::chain {

using fx::Effect;
using EffectSpan = std::span<const std::shared_ptr<Effect>>;

// Splits an effect list into runs: consecutive effects that work pixel by pixel, each with its one
// pass switched on and built, which one program can draw together.
class EffectRuns {
public:
    static bool joinsRun(Effect& effect);
    // One past the last effect of the run that starts at `begin`; begin + 1 for an effect that
    // joins no run.
    static std::size_t runEnd(EffectSpan effects, std::size_t begin);
};

} // namespace gfx::chain
