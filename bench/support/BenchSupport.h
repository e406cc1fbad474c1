#pragma once

#include "simhost/Host.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace bench {

// Heap allocations of the whole process so far; every benchmark program counts them.
std::size_t allocationCount();

// The stand-in simulator at 1920x1080, made on first use.
simhost::Host& fullHdHost();

// Reports the heap allocations per iteration made while `body` runs the benchmark loop.
template <typename Body> void countAllocationsPerIteration(benchmark::State& state, Body body) {
    const std::size_t before = allocationCount();
    body();
    state.counters["allocations/frame"] = benchmark::Counter(
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations()));
}

// Draws the host's frames in the benchmark loop, after three to warm up. simhost itself allocates
// nothing per frame, so the count is the plug-in side's.
void runHostFrames(benchmark::State& state);

} // namespace bench
