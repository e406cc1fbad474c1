// The overlay at 1920x1080 with its panels open: the overlay's own cost, as whole simulator frames
// with the overlay shown against the same frames with it hidden, measured in alternating blocks,
// first with the depth-of-field panel closed (every other panel open), then with it open too
// (which switches the depth of field on, in both blocks); and the heap allocations of an idle
// frame and of each pointer event the simulator routes through the overlay's window.
#include "kwui/Button.h"
#include "plugin/Korvid.h"
#include "simhost/Host.h"
#include "support/BenchSupport.h"
#include "support/LiveController.h"
#include "ui/MainBar.h"
#include "ui/Slider.h"
#include "ui/UI.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

simhost::Host& host() {
    return bench::fullHdHost();
}

// The widget's centre in the simulator's coordinates: one boxel a pixel, y up, as the overlay's.
std::array<int, 2> centreOf(const kwui::Widget& widget) {
    return {static_cast<int>(widget.drawRect.x + widget.drawRect.z / 2),
            static_cast<int>(widget.drawRect.y + widget.drawRect.w / 2)};
}

void click(const kwui::Widget& widget) {
    const auto at = centreOf(widget);
    host().moveMouse(at[0], at[1]);
    host().click(at[0], at[1]);
    host().runFrame();
}

// A controller made as the plug-in's enable makes it, with the built-in presets, its overlay shown
// and every panel of the main bar open but the depth of field's.
struct LiveOverlay : bench::LiveController {
    LiveOverlay() : LiveController(host()) {
        if (!host().runCommand("Korvid/overlay")) {
            std::cerr << "no overlay command\n";
            std::exit(1);
        }
        host().runFrame();
        const auto& bar = *controller->getUI()->mainBar;
        for (const auto& button : {bar.presetsButton, bar.fieldOfViewButton, bar.colorsButton, bar.effectsButton}) {
            if (button) {
                click(*button);
            }
        }
        leaveIdle();
    }

    void openDepthOfFieldPanel() {
        if (const auto& button = controller->getUI()->mainBar->depthOfFieldButton) {
            click(*button);
        }
        leaveIdle();
    }

    void show(bool shown) {
        host().asPlugin(pluginId, [&] { controller->setXpUiOverlayActive(shown); });
    }

private:
    // Off every widget, so nothing shows its hover colour while idle.
    void leaveIdle() {
        host().moveMouse(1900, 20);
        host().runFrames(3);
    }
};

// Never destroyed: the process ends with the plug-in loaded, as when the simulator quits.
LiveOverlay& overlay() {
    static LiveOverlay& made = *new LiveOverlay();
    return made;
}

// The mean of a block's frames after its first, which may lay the overlay out anew; the
// allocations of the timed frames are added to `allocations`.
double blockMean(int frames, std::size_t& allocations) {
    bench::timedHostFrame();
    const std::size_t before = bench::frameAllocationCount();
    double total = 0;
    for (int frame = 1; frame < frames; ++frame) {
        total += bench::timedHostFrame();
    }
    allocations += bench::frameAllocationCount() - before;
    return total / (frames - 1);
}

// Shown and hidden frames in alternating blocks, so that both see the same load of the machine.
void overlayCost(benchmark::State& state) {
    constexpr int rounds = 3;
    constexpr int blockFrames = 4;
    LiveOverlay& live = overlay();
    double shown = 0;
    double hidden = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            live.show(false);
            hidden += blockMean(blockFrames, allocations);
            live.show(true);
            shown += blockMean(blockFrames, allocations);
        }
    }
    live.show(true);
    state.SetIterationTime(shown / rounds);
    state.counters["hidden ms"] = hidden / rounds * 1000.0;
    state.counters["x hidden overlay (goal <=1.2)"] = shown / hidden;
    state.counters["allocations/frame (goal 0)"] =
        static_cast<double>(allocations) / static_cast<double>(2 * rounds * (blockFrames - 1));
}

void depthOfFieldPanelClosed(benchmark::State& state) {
    overlayCost(state);
}

// Runs after the closed panel's benchmark: opening the panel switches the depth of field on.
void depthOfFieldPanelOpen(benchmark::State& state) {
    overlay().openDepthOfFieldPanel();
    overlayCost(state);
}

// A frame takes about a second on llvmpipe: one iteration of a few blocks keeps the run short.
BENCHMARK(depthOfFieldPanelClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(depthOfFieldPanelOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Heap allocations per event of `events` routed events per iteration, frames excluded.
template <typename Events> void countAllocationsPerEvent(benchmark::State& state, int events, Events routeEvents) {
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = bench::allocationCount();
        routeEvents();
        allocations += bench::allocationCount() - before;
        state.PauseTiming();
        host().runFrame();
        state.ResumeTiming();
    }
    state.counters["allocations/event"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * events));
}

// The pointer moving between two sliders of the open panels: the cursor callback reaches every widget.
void routedMouseMove(benchmark::State& state) {
    const auto& sliders = overlay().controller->getUI()->sliders;
    const auto from = centreOf(*sliders.at("Saturation")->slider);
    const auto to = centreOf(*sliders.at("Sepia")->slider);
    countAllocationsPerEvent(state, 2, [&] {
        host().moveMouse(from[0], from[1]);
        host().moveMouse(to[0], to[1]);
    });
    host().moveMouse(1900, 20);
}

BENCHMARK(routedMouseMove)->Unit(benchmark::kMicrosecond)->Iterations(10);

// A slider held and dragged to and fro: each drag reaches the captured slider and its binding.
void routedSliderDrag(benchmark::State& state) {
    const auto at = centreOf(*overlay().controller->getUI()->sliders.at("Saturation")->slider);
    host().moveMouse(at[0], at[1]);
    host().mouse(xplm_MouseDown, at[0], at[1]);
    countAllocationsPerEvent(state, 2, [&] {
        host().mouse(xplm_MouseDrag, at[0] + 20, at[1]);
        host().mouse(xplm_MouseDrag, at[0], at[1]);
    });
    host().mouse(xplm_MouseUp, at[0], at[1]);
    host().moveMouse(1900, 20);
}

BENCHMARK(routedSliderDrag)->Unit(benchmark::kMicrosecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
