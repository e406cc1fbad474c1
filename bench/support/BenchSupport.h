#pragma once

#include "gfx/RenderParams.h"
#include "simhost/Host.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

// Heap allocations of the whole process so far; every benchmark program counts them.
std::size_t allocationCount();

// Heap allocations made while the host drew its frames (through the helpers below), so that the
// benchmark library's own bookkeeping is not counted as the frames'.
std::size_t frameAllocationCount();

// One frame of the 1920x1080 host, its allocations counted as the frames'.
void runCountedFrame();

// The stand-in simulator at 1920x1080, made on first use.
simhost::Host& fullHdHost();

// Reports the heap allocations per iteration made inside the host frames that `body` draws in the
// benchmark loop.
template <typename Body> void countAllocationsPerIteration(benchmark::State& state, Body body) {
    const std::size_t before = frameAllocationCount();
    body();
    state.counters["allocations/frame"] = benchmark::Counter(static_cast<double>(frameAllocationCount() - before) /
                                                             static_cast<double>(state.iterations()));
}

// One frame of the 1920x1080 host, the GPU finished before and after, in seconds.
double timedHostFrame();

// The median of 31 such frames, after three to warm up.
double medianHostFrameSeconds();

// Draws the host's frames in the benchmark loop, after three to warm up. simhost itself allocates
// nothing per frame, so the count is the plug-in side's.
void runHostFrames(benchmark::State& state);

// Work drawn in the window phase of every host frame, as an effect chain runs it.
using WindowWork = std::function<void(const gfx::RenderParams& params)>;

// The median time of one full-screen pass-through draw of the colour copy at the host's current size.
double medianPassThroughSeconds();

// Times `work` alone inside each host frame at the host's current size (the GPU finishes before
// and after it), as the iteration's time: register the benchmark with UseManualTime(). Adds the
// counter "x pass-through", the time over one full-screen pass-through draw of the same size, and
// the heap allocations per frame.
void timeWindowWork(benchmark::State& state, const WindowWork& work);

// Times each of `works` alone inside host frames, in `rounds` rounds of alternating blocks of
// `blockFrames` frames each, so that all see the same machine; the mean seconds of each, the first
// frame of every block (which may make frame buffers) left out.
std::vector<double> alternatingWindowWork(const std::vector<WindowWork>& works, int rounds, int blockFrames);

} // namespace bench
