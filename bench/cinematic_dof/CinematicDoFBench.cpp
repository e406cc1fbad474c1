#include "gfx/fx/CinematicDoF.h"

#include "support/BenchSupport.h"
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One frame of the depth of field's 15 working passes on the stand-in simulator's scene; the
// blur quality sets the rings of the three disc blurs.
void cinematicDoF(benchmark::State& state) {
    bench::fullHdHost().resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto effect = std::make_shared<gfx::fx::CinematicDoF>("resources");
    gfx::fx::GlobalUniform& quality = effect->getGlobalUniforms().at("uBlurQuality");
    quality.value = static_cast<float>(state.range(2));
    quality.push();
    bench::timeWindowWork(state, [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
}

BENCHMARK(cinematicDoF)
    ->ArgNames({"width", "height", "quality"})
    ->Args({1280, 720, 5})
    ->Args({1280, 720, 7})
    ->Args({1920, 1080, 5})
    ->Args({1920, 1080, 7})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
