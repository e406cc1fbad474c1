#include "gfx/fx/DepthOfField.h"

#include "support/BenchSupport.h"
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Manual focus in both cases, so the blur is the same and the difference is the depth read: the
// focus sample is read back from the depth copy every frame, which waits for the GPU.
void depthOfField(benchmark::State& state, bool sampleFocusDistance) {
    bench::fullHdHost();
    auto effect = std::make_shared<gfx::fx::DepthOfField>();
    *effect->getModePtr() = gfx::fx::DepthOfField::cManualMode;
    *effect->getSampleFocusDistancePtr() = sampleFocusDistance;
    bench::timeWindowWork(state, [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
}

BENCHMARK_CAPTURE(depthOfField, focusSamplingOn, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(depthOfField, focusSamplingOff, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
