#include "gfx/Renderer.h"
#include "gfx/fx/ColorTemp.h"
#include "gfx/fx/Curves.h"
#include "gfx/fx/FilmGrain.h"
#include "gfx/fx/LiftGammaGain.h"
#include "gfx/fx/LumaSharpen.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/Vignette.h"
#include "simhost/Host.h"

#include <benchmark/benchmark.h>
#include "support/BenchSupport.h"

#include <memory>

namespace {

simhost::Host& host() { return bench::fullHdHost(); }

// Whole frames through the renderer with one effect: the allocation count is the effect path's.
template <typename EffectClass> void effectFrame(benchmark::State& state) {
    host();
    gfx::Renderer renderer(nullptr, nullptr);
    auto effect = std::make_shared<EffectClass>();
    auto depthHook = std::make_shared<gfx::FrameHookFunction>([](const gfx::RenderParams&) {});
    auto windowHook = std::make_shared<gfx::FrameHookFunction>(
        [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
    renderer.registerPhasePostModern3DCallback(depthHook);
    renderer.registerPhasePostWindowCallback(windowHook);
    bench::runHostFrames(state);
}

BENCHMARK_TEMPLATE(effectFrame, gfx::fx::Curves)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::LiftGammaGain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::ColorTemp)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::Saturation)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::Sepia)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::Vignette)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::FilmGrain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(effectFrame, gfx::fx::LumaSharpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
