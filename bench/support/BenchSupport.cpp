/*
 * Drives the host frame by frame and measures either the whole frame or only the work placed in
 * its window phase. Every frame goes through runCountedFrame, which adds its heap allocations to
 * one running total; callers take differences of that total. For window work, TimedWindowWork
 * hooks a callback into the frame, and the callback leaves its time in a member that frame()
 * returns. The median helpers give the reference costs that the benchmarks' ratios are built on.
 */
#include "support/BenchSupport.h"

#include "fixtures/CountingOperatorNew.h"
#include "fixtures/WindowPhaseStandIn.h"
#include "gfx/shader/QuadRender.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::size_t allocationsInFrames = 0;

// Runs the window work of each host frame through a renderer and keeps the time it took.
class TimedWindowWork {
public:
    // The callback keeps this pointer, so the object must stay where it was built. GL only queues
    // commands: the first glFinish keeps the host's earlier drawing out of the time, and the
    // second makes the clock wait for the work itself.
    explicit TimedWindowWork(const bench::WindowWork& work)
        : standIn([this, work](const gfx::RenderParams& params) {
              glFinish();
              const auto start = std::chrono::steady_clock::now();
              work(params);
              glFinish();
              seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          }) {}

    double frame() {
        // The callback runs within this call and sets seconds, which is why it is read only
        // afterwards.
        bench::runCountedFrame();
        return seconds;
    }

private:
    korvid::test::WindowPhaseStandIn standIn;
    double seconds = 0;
};

// One full-screen draw of the colour copy into a frame buffer of the window's size.
class PassThroughDraw {
public:
    void operator()(const gfx::RenderParams& params) {
        const FBO::Params output{true, false, false, GL_RGBA, GL_DEPTH_COMPONENT32F, 0};
        FBO::SyncFboDimension(target, output, params.frameVariables->windowWidth, params.frameVariables->windowHeight);
        target->bind();
        quad.use(&params);
        quad.setUniform("uTexture", params.renderObjects->colorCopy->getColorTextureId());
        glBindVertexArray(params.renderObjects->fullScreenQuadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        glUseProgram(0);
    }

private:
    gfx::shader::QuadRender quad;
    std::shared_ptr<FBO> target;
};

} // namespace

namespace bench {

std::size_t allocationCount() {
    return korvid::test::heapAllocations.load();
}

std::size_t frameAllocationCount() {
    return allocationsInFrames;
}

void runCountedFrame() {
    const std::size_t before = korvid::test::heapAllocations.load();
    fullHdHost().runFrame();
    allocationsInFrames += korvid::test::heapAllocations.load() - before;
}

simhost::Host& fullHdHost() {
    // Configured once, on the first call; a caller that resizes the host later changes it for
    // everyone after.
    static simhost::Host& configured = []() -> simhost::Host& {
        simhost::HostOptions options;
        options.width = 1920;
        options.height = 1080;
        simhost::Host::instance().configure(options);
        return simhost::Host::instance();
    }();
    return configured;
}

void runHostFrames(benchmark::State& state) {
    fullHdHost().runFrames(3);
    countAllocationsPerIteration(state, [&] {
        for (auto _ : state) {
            runCountedFrame();
        }
    });
}

double timedHostFrame() {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    runCountedFrame();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double medianHostFrameSeconds() {
    std::array<double, 31> samples{};
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        timedHostFrame();
    }
    for (double& sample : samples) {
        sample = timedHostFrame();
    }
    // Only the middle element has to be in place, so a full sort is not needed: of 31 samples it
    // is index 15, with 15 on either side. A few slow frames hardly move it, unlike a mean.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

double medianPassThroughSeconds() {
    PassThroughDraw draw;
    TimedWindowWork timed([&draw](const gfx::RenderParams& params) { draw(params); });
    std::array<double, 15> samples{};
    // Leaves out the first draw, which has to make the target frame buffer.
    timed.frame();
    for (double& sample : samples) {
        sample = timed.frame();
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

void timeWindowWork(benchmark::State& state, const WindowWork& work) {
    // Measured before the work is hooked in; the pass-through's own hook is local to that call and
    // gone when it returns, so the two never share a frame.
    const double passThrough = medianPassThroughSeconds();
    TimedWindowWork timed(work);
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        timed.frame();
    }
    double total = 0;
    countAllocationsPerIteration(state, [&] {
        for (auto _ : state) {
            const double seconds = timed.frame();
            total += seconds;
            state.SetIterationTime(seconds);
        }
    });
    // For example, 100 iterations totalling 0.2 s average 2 ms, and against a 0.5 ms pass-through
    // that reports 4.
    state.counters["x pass-through"] = total / static_cast<double>(state.iterations()) / passThrough;
}

std::vector<double> alternatingWindowWork(const std::vector<WindowWork>& works, int rounds, int blockFrames) {
    std::size_t current = 0;
    // A single hook serves all the works: it reads current by reference, so moving the index below
    // changes what the next frame draws.
    TimedWindowWork timed([&works, &current](const gfx::RenderParams& params) { works[current](params); });
    std::vector<double> totals(works.size(), 0.0);
    for (int round = 0; round < rounds; ++round) {
        for (current = 0; current < works.size(); ++current) {
            timed.frame();
            for (int frame = 1; frame < blockFrames; ++frame) {
                totals[current] += timed.frame();
            }
        }
    }
    for (double& total : totals) {
        // Three rounds of three-frame blocks give 3 * 2 = 6 timed frames per work. The caller must
        // pass at least one round and two frames per block, or this divides by zero.
        total /= static_cast<double>(rounds * (blockFrames - 1));
    }
    return totals;
}

} // namespace bench
