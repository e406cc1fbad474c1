#include "gfx/Renderer.h"
#include "gfx/shader/QuadRender.h"
#include "simhost/Host.h"

#include <GL/glew.h>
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

// The counter includes simhost's own: it copies its callback list at each of the four dispatches,
// which allocates once the list is not empty. The renderer's dispatches allocate nothing.
void runFrames(benchmark::State& state) {
    host().runFrames(3);
    std::size_t allocationsBefore = allocationCount.load();
    for (auto _ : state) {
        host().runFrame();
    }
    state.counters["allocations/frame"] = benchmark::Counter(
        static_cast<double>(allocationCount.load() - allocationsBefore) / static_cast<double>(state.iterations()));
}

void sceneAlone(benchmark::State& state) {
    runFrames(state);
}

void copiesAndQuadDrawBack(benchmark::State& state) {
    host();
    gfx::Renderer renderer(nullptr, nullptr);
    gfx::shader::QuadRender quad;
    auto depthHook = std::make_shared<gfx::FrameHookFunction>([](const gfx::RenderParams&) {});
    auto drawBack = std::make_shared<gfx::FrameHookFunction>([&quad](const gfx::RenderParams& params) {
        quad.use(&params);
        quad.setUniform("uTexture", params.renderObjects->colorCopy->getColorTextureId());
        glBindVertexArray(params.renderObjects->fullScreenQuadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    });
    renderer.registerPhasePostModern3DCallback(depthHook);
    renderer.registerPhasePostWindowCallback(drawBack);
    runFrames(state);
}

BENCHMARK(sceneAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(copiesAndQuadDrawBack)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
