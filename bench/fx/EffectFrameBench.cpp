#include "gfx/fx/ColorTemp.h"
#include "gfx/fx/Curves.h"
#include "gfx/fx/FilmGrain.h"
#include "gfx/fx/LiftGammaGain.h"
#include "gfx/fx/LumaSharpen.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/Vignette.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include "support/BenchSupport.h"

#include <memory>
#include <vector>

namespace {

// One effect reading the frame's colour copy and writing the frame.
template <typename EffectClass> void effectAlone(benchmark::State& state) {
    bench::fullHdHost();
    auto effect = std::make_shared<EffectClass>();
    bench::timeWindowWork(state, [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
}

// A stand-in for the effect chain: the eight effects in the chain's order, each reading and
// writing one back buffer, so every effect sees the one before it.
class ChainStandIn {
public:
    ChainStandIn()
        : effects{std::make_shared<gfx::fx::Curves>(),    std::make_shared<gfx::fx::LiftGammaGain>(),
                  std::make_shared<gfx::fx::ColorTemp>(), std::make_shared<gfx::fx::Saturation>(),
                  std::make_shared<gfx::fx::Sepia>(),     std::make_shared<gfx::fx::Vignette>(),
                  std::make_shared<gfx::fx::FilmGrain>(), std::make_shared<gfx::fx::LumaSharpen>()} {}

    void operator()(const gfx::RenderParams& params) {
        FBO::SyncFboDimension(backBuffer, gfx::fx::colorEffectOutputParams, params.frameVariables->windowWidth,
                              params.frameVariables->windowHeight);
        objects = *params.renderObjects;
        objects.colorCopy = backBuffer;
        objects.drawFramebuffer = static_cast<GLint>(backBuffer->getId());
        const gfx::RenderParams chainParams{params.frameVariables, &objects, params.api};
        for (const auto& effect : effects) {
            effect->onWindowCallback(chainParams);
        }
    }

private:
    std::vector<std::shared_ptr<gfx::fx::Effect>> effects;
    std::shared_ptr<FBO> backBuffer;
    gfx::RenderObjects objects;
};

void chainOfEight(benchmark::State& state) {
    bench::fullHdHost();
    ChainStandIn chain;
    bench::timeWindowWork(state, [&chain](const gfx::RenderParams& params) { chain(params); });
}

#define KORVID_EFFECT_BENCHMARK(EffectClass)                                                                      \
    BENCHMARK_TEMPLATE(effectAlone, EffectClass)                                                                 \
        ->UseManualTime()                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                          \
        ->Repetitions(3)                                                                                         \
        ->ReportAggregatesOnly(true)

KORVID_EFFECT_BENCHMARK(gfx::fx::Curves);
KORVID_EFFECT_BENCHMARK(gfx::fx::LiftGammaGain);
KORVID_EFFECT_BENCHMARK(gfx::fx::ColorTemp);
KORVID_EFFECT_BENCHMARK(gfx::fx::Saturation);
KORVID_EFFECT_BENCHMARK(gfx::fx::Sepia);
KORVID_EFFECT_BENCHMARK(gfx::fx::Vignette);
KORVID_EFFECT_BENCHMARK(gfx::fx::FilmGrain);
KORVID_EFFECT_BENCHMARK(gfx::fx::LumaSharpen);
BENCHMARK(chainOfEight)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
