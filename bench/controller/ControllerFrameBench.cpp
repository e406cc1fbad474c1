// Whole frames of the stand-in simulator with the plug-in, loaded from its binary, running the
// default preset's chain (a first start: no last-used preset yet).
#include "simhost/Host.h"
#include "support/BenchSupport.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace {

simhost::Host& host() {
    return bench::fullHdHost();
}

// What the plug-in's frames are measured against, taken before it is loaded.
struct Reference {
    double simhostFrame;
    double passThrough;
};

const Reference& reference() {
    static const Reference measured = [] {
        host();
        const double frame = bench::medianHostFrameSeconds();
        return Reference{frame, bench::medianPassThroughSeconds()};
    }();
    return measured;
}

void loadPlugin() {
    static const bool loaded = [] {
        reference();
        host().loadPlugin(KORVID_BENCH_PLUGIN);
        if (!host().startPlugins() || !host().enablePlugins()) {
            std::cerr << "the plug-in did not start and enable: " << host().report().dump() << '\n';
            std::exit(1);
        }
        return true;
    }();
    static_cast<void>(loaded);
}

void defaultPresetFrame(benchmark::State& state) {
    loadPlugin();
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        bench::timedHostFrame();
    }
    double total = 0;
    bench::countAllocationsPerIteration(state, [&] {
        for (auto _ : state) {
            const double seconds = bench::timedHostFrame();
            total += seconds;
            state.SetIterationTime(seconds);
        }
    });
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["x simhost frame"] = mean / reference().simhostFrame;
    state.counters["x pass-through"] = mean / reference().passThrough;
    state.counters["added x pass-through"] = (mean - reference().simhostFrame) / reference().passThrough;
}

BENCHMARK(defaultPresetFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
