/*
 * Times the colour effects inside host frames, each on its own and joined into a chain. The
 * single-effect benchmarks hand one effect to bench::timeWindowWork. The chain benchmarks build a
 * ChainStandIn, which points the frame's colour copy and draw target at its own back buffer, and
 * let bench::alternatingWindowWork switch between fused drawing, effect-by-effect drawing and
 * sharpening alone. The mean times come back in the order the works were listed, and the ratios in
 * the counters are computed from them.
 */
#include "gfx/fx/ColorTemp.h"
#include "gfx/fx/Curves.h"
#include "gfx/chain/EffectChain.h"
#include "gfx/fx/FilmGrain.h"
#include "gfx/fx/LiftGammaGain.h"
#include "gfx/fx/LumaSharpen.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/Vignette.h"

#include "support/BenchSupport.h"
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One effect reading the frame's colour copy and writing the frame.
template <typename EffectClass> void effectAlone(benchmark::State& state) {
    bench::fullHdHost();
    auto effect = std::make_shared<EffectClass>();
    bench::timeWindowWork(state, [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
}

// A stand-in for the effect chain: effects in the chain's order, each reading and writing one
// back buffer, so every effect sees the one before it; drawn fused or effect by effect.
class ChainStandIn {
public:
    explicit ChainStandIn(bool withSharpening)
        : effects{std::make_shared<gfx::fx::Curves>(),    std::make_shared<gfx::fx::LiftGammaGain>(),
                  std::make_shared<gfx::fx::ColorTemp>(), std::make_shared<gfx::fx::Saturation>(),
                  std::make_shared<gfx::fx::Sepia>(),     std::make_shared<gfx::fx::Vignette>(),
                  std::make_shared<gfx::fx::FilmGrain>()} {
        if (withSharpening) {
            // Sharpening goes last, so the seven pixel-by-pixel effects before it stay one
            // unbroken run.
            effects.push_back(std::make_shared<gfx::fx::LumaSharpen>());
        }
    }

    void draw(const gfx::RenderParams& params, bool fused) {
        const std::size_t before = bench::allocationCount();
        FBO::SyncFboDimension(backBuffer, gfx::fx::colorEffectOutputParams, params.frameVariables->windowWidth,
                              params.frameVariables->windowHeight);
        // The redirection is done on a copy, so the host's own render objects still name the real
        // colour copy and frame buffer once the chain has drawn.
        objects = *params.renderObjects;
        objects.colorCopy = backBuffer;
        objects.drawFramebuffer = static_cast<GLint>(backBuffer->getId());
        const gfx::RenderParams chainParams{params.frameVariables, &objects, params.api};
        if (fused) {
            chain.draw(chainParams, effects);
        } else {
            gfx::chain::EffectChain::drawEffectByEffect(chainParams, effects);
        }
        // Covers fused and effect-by-effect draws alike, and the sizing of the back buffer above;
        // allocations elsewhere in the frame fall outside this difference.
        allocations += bench::allocationCount() - before;
        ++frames;
    }

    // The heap allocations per frame of the chain's own drawing since the last call.
    double takeAllocationsPerFrame() {
        // At least one draw has to come before each call, since with no frames this would be 0/0.
        const double perFrame = static_cast<double>(allocations) / static_cast<double>(frames);
        allocations = 0;
        frames = 0;
        return perFrame;
    }

private:
    std::vector<std::shared_ptr<gfx::fx::Effect>> effects;
    gfx::chain::EffectChain chain;
    std::shared_ptr<FBO> backBuffer;
    gfx::RenderObjects objects;
    std::size_t allocations = 0;
    std::size_t frames = 0;
};

// The fused chain and the same chain effect by effect (and Luma sharpening alone) in alternating
// blocks of one run.
void chainSideBySide(benchmark::State& state, bool withSharpening) {
    bench::fullHdHost();
    ChainStandIn chain(withSharpening);
    auto sharpening = std::make_shared<gfx::fx::LumaSharpen>();
    const double passThrough = bench::medianPassThroughSeconds();
    // The order fixes the meaning of the results: means[0] is the fused chain, means[1] the chain
    // effect by effect, means[2] sharpening alone.
    const std::vector<bench::WindowWork> works{
        [&chain](const gfx::RenderParams& params) { chain.draw(params, true); },
        [&chain](const gfx::RenderParams& params) { chain.draw(params, false); },
        [&sharpening](const gfx::RenderParams& params) { sharpening->onWindowCallback(params); }};
    constexpr int rounds = 5;
    constexpr int blockFrames = 4;
    // The fused run's program is made on its first frame.
    bench::alternatingWindowWork(works, 1, 2);
    // Drops the counts of the four warm-up draws, two fused and two effect by effect, so that
    // first-frame allocations stay out of the reported figure.
    chain.takeAllocationsPerFrame();
    std::vector<double> means;
    for (auto _ : state) {
        // Each work gets 5 blocks of 4 frames, of which the last 3 are timed, so each mean is over
        // 15 frames.
        means = bench::alternatingWindowWork(works, rounds, blockFrames);
        state.SetIterationTime(means[0]);
    }
    // Averaged over all 40 chain draws of the iteration, 20 fused and 20 effect by effect,
    // including the untimed first frame of each block.
    state.counters["allocations/frame (goal 0)"] = chain.takeAllocationsPerFrame();
    const double fused = means[0];
    const double byEffect = means[1];
    state.counters["effect-by-effect ms"] = byEffect * 1000.0;
    state.counters["x pass-through"] = fused / passThrough;
    if (withSharpening) {
        state.counters["fused/effect-by-effect (goal <=0.5)"] = fused / byEffect;
        // With a pass-through of 0.2 ms and sharpening at 0.3 ms the bound is 1.5 * 0.2 + 0.3 =
        // 0.6 ms, so a fused chain of 0.54 ms reports 0.9.
        state.counters["fused/(1.5 pass-through + sharpening) (goal <=1)"] = fused / (1.5 * passThrough + means[2]);
    } else {
        state.counters["fused/effect-by-effect"] = fused / byEffect;
    }
}

void chainOfEight(benchmark::State& state) {
    chainSideBySide(state, true);
}

// The seven pixel-by-pixel effects; the goal is 1.5 pass-through draws.
void sevenPixelByPixel(benchmark::State& state) {
    chainSideBySide(state, false);
}

// The body ends without a semicolon, so each use supplies its own. Manual time is needed because
// timeWindowWork sets the iteration time itself.
#define KORVID_EFFECT_BENCHMARK(EffectClass)                                                                           \
    BENCHMARK_TEMPLATE(effectAlone, EffectClass)                                                                       \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Repetitions(3)                                                                                               \
        ->ReportAggregatesOnly(true)

KORVID_EFFECT_BENCHMARK(gfx::fx::Curves);
KORVID_EFFECT_BENCHMARK(gfx::fx::LiftGammaGain);
KORVID_EFFECT_BENCHMARK(gfx::fx::ColorTemp);
KORVID_EFFECT_BENCHMARK(gfx::fx::Saturation);
KORVID_EFFECT_BENCHMARK(gfx::fx::Sepia);
KORVID_EFFECT_BENCHMARK(gfx::fx::Vignette);
KORVID_EFFECT_BENCHMARK(gfx::fx::FilmGrain);
KORVID_EFFECT_BENCHMARK(gfx::fx::LumaSharpen);
// One iteration is already a full set of alternating blocks, and a further one would overwrite the
// means rather than add to them.
BENCHMARK(chainOfEight)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(sevenPixelByPixel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
