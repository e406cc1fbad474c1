/*
 * Compares whole host frames drawn without window work to frames in which a full-screen quad also
 * draws the colour copy back, so the difference between the two is the cost of that extra path.
 */
#include "fixtures/WindowPhaseStandIn.h"
#include "gfx/shader/QuadRender.h"
#include "simhost/Host.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include "support/BenchSupport.h"

#include <memory>

namespace {

simhost::Host& host() { return bench::fullHdHost(); }

void runFrames(benchmark::State& state) { bench::runHostFrames(state); }

void sceneAlone(benchmark::State& state) {
    runFrames(state);
}

void copiesAndQuadDrawBack(benchmark::State& state) {
    host();
    gfx::shader::QuadRender quad;
    // The callback refers to quad, which is declared first and therefore outlives this object.
    korvid::test::WindowPhaseStandIn drawBack([&quad](const gfx::RenderParams& params) {
        quad.use(&params);
        quad.setUniform("uTexture", params.renderObjects->colorCopy->getColorTextureId());
        glBindVertexArray(params.renderObjects->fullScreenQuadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    });
    runFrames(state);
}

BENCHMARK(sceneAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(copiesAndQuadDrawBack)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
