#include "gfx/chain/EffectChain.h"

namespace gfx::chain {

void EffectChain::draw(const RenderParams& params, EffectSpan effects) {
    for (std::size_t begin = 0; begin < effects.size();) {
        const std::size_t end = EffectRuns::runEnd(effects, begin);
        drawRun(params, effects.subspan(begin, end - begin));
        begin = end;
    }
}

void EffectChain::drawEffectByEffect(const RenderParams& params, EffectSpan effects) {
    for (const auto& effect : effects) {
        effect->onWindowCallback(params);
    }
}

void EffectChain::drawRun(const RenderParams& params, EffectSpan run) {
    // One effect alone gains nothing from a program of its own.
    if (run.size() == 1) {
        run.front()->onWindowCallback(params);
        return;
    }
    for (const auto& effect : run) {
        effect->initGlobalUniforms();
        effect->updatePassValues();
    }
    FusedRunProgram& program = programOf(run);
    if (program.isValid()) {
        program.draw(params);
    } else {
        drawEffectByEffect(params, run);
    }
}

FusedRunProgram& EffectChain::programOf(EffectSpan run) {
    for (const auto& program : programs) {
        if (program->drawsRun(run)) {
            return *program;
        }
    }
    // Programs of effects that a rebuilt chain replaced go with the next new one.
    std::erase_if(programs, [](const auto& program) { return program->outlivedItsEffects(); });
    return *programs.emplace_back(std::make_unique<FusedRunProgram>(run));
}

} // namespace gfx::chain
