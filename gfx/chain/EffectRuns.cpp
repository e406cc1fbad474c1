/*
 * Finds where a run ends: runEnd tests the effect at begin, which must lie inside the list, and
 * extends the run while the following effects pass the same test.
 */
#include "gfx/chain/EffectRuns.h"

namespace gfx::chain {

bool EffectRuns::joinsRun(Effect& effect) {
    const std::vector<fx::Pass>& passes = effect.getWindowPasses();
    return effect.worksPixelByPixel() && passes.size() == 1 && passes.front().active && passes.front().shader &&
           passes.front().shader->isValid();
}

std::size_t EffectRuns::runEnd(EffectSpan effects, std::size_t begin) {
    std::size_t end = begin + 1;
    if (!joinsRun(*effects[begin])) {
        return end;
    }
    while (end < effects.size() && joinsRun(*effects[end])) {
        ++end;
    }
    return end;
}

} // namespace gfx::chain
