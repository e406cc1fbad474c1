#pragma once

#include "gfx/chain/EffectRuns.h"
#include "gfx/chain/FusedRunProgram.h"

#include <memory>
#include <vector>

namespace gfx::chain {

// Draws the window phase of an effect list, in list order, each effect reading the frame's colour
// copy and writing the frame's draw target. A run of pixel-by-pixel effects is drawn by one
// program, made the first time the run is drawn and kept.
class EffectChain {
public:
    void draw(const RenderParams& params, EffectSpan effects);
    // Every effect by its own passes.
    static void drawEffectByEffect(const RenderParams& params, EffectSpan effects);

private:
    void drawRun(const RenderParams& params, EffectSpan run);
    FusedRunProgram& programOf(EffectSpan run);

    std::vector<std::unique_ptr<FusedRunProgram>> programs;
};

} // namespace gfx::chain
