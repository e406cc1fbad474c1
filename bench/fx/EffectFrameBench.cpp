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

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<std::size_t> allocationCount{0};

} // namespace

// Counts every heap allocation of the process, to report them per frame.
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

simhost::Host& host() {
    static simhost::Host& configured = []() -> simhost::Host& {
        simhost::HostOptions options;
        options.width = 1920;
        options.height = 1080;
        simhost::Host::instance().configure(options);
        return simhost::Host::instance();
    }();
    return configured;
}

// The allocation counter includes simhost's own per-frame copies of its callback list; compare
// with the frame bench's copies-only case to see what the effect adds (nothing, by design).
template <typename EffectClass> void effectFrame(benchmark::State& state) {
    host();
    gfx::Renderer renderer(nullptr, nullptr);
    auto effect = std::make_shared<EffectClass>();
    auto depthHook = std::make_shared<gfx::FrameHookFunction>([](const gfx::RenderParams&) {});
    auto windowHook = std::make_shared<gfx::FrameHookFunction>(
        [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
    renderer.registerPhasePostModern3DCallback(depthHook);
    renderer.registerPhasePostWindowCallback(windowHook);
    host().runFrames(3);
    const std::size_t allocationsBefore = allocationCount.load();
    for (auto _ : state) {
        host().runFrame();
    }
    state.counters["allocations/frame"] = benchmark::Counter(
        static_cast<double>(allocationCount.load() - allocationsBefore) / static_cast<double>(state.iterations()));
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
