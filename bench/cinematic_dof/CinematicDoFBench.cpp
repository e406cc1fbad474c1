#include "gfx/fx/CinematicDoF.h"

#include "fixtures/BokehTapLevel.h"
#include "support/BenchSupport.h"
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The depth of field at blur quality 7 with its bokeh blurs reading every tap at one level for the
// whole draw, as it ships, and at the level the sampler picks per pixel, in alternating blocks.
void bokehTapLevels(benchmark::State& state) {
    using gfx::shader::cinematic_dof::TapLevel;
    bench::fullHdHost().resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::shared_ptr<gfx::fx::CinematicDoF>> effects;
    std::vector<bench::WindowWork> works;
    for (TapLevel level : {TapLevel::oneForTheDraw, TapLevel::perPixel}) {
        effects.push_back(korvid::test::depthOfFieldWithTapLevel(level));
        gfx::fx::GlobalUniform& quality = effects.back()->getGlobalUniforms().at("uBlurQuality");
        quality.value = 7.0f;
        quality.push();
        works.push_back(
            [effect = effects.back()](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
    }
    // The programs are made and the buffers sized on the first frames.
    bench::alternatingWindowWork(works, 1, 2);
    std::vector<double> means;
    for (auto _ : state) {
        means = bench::alternatingWindowWork(works, 3, 3);
        state.SetIterationTime(means[0]);
    }
    state.counters["per-pixel level ms"] = means[1] * 1000.0;
    state.counters["one level/per-pixel level"] = means[0] / means[1];
}

BENCHMARK(bokehTapLevels)
    ->ArgNames({"width", "height"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
