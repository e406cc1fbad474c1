// The overlay at 1920x1080 with every panel open: whole simulator frames against simhost's frame
// without the plug-in and with the overlay hidden, and the heap allocations of an idle frame and
// of each pointer event the simulator routes through the overlay's window.
#include "foundation/Logger.h"
#include "kwui/Button.h"
#include "plugin/GlLoader.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"
#include "simhost/Host.h"
#include "support/BenchSupport.h"
#include "ui/MainBar.h"
#include "ui/Slider.h"
#include "ui/UI.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
// and every panel of the main bar open; the frame times it is measured against are taken first.
struct LiveOverlay {
    int pluginId = 0;
    std::shared_ptr<korvid::Korvid> controller;
    double simhostFrame = 0;
    double hiddenOverlayFrame = 0;

    LiveOverlay() {
        simhostFrame = bench::medianHostFrameSeconds();
        const auto plugin = host().root() / "Resources/plugins/Korvid";
        std::filesystem::create_directories(plugin / "presets");
        std::filesystem::copy(std::filesystem::path(KORVID_SOURCE_DIR) / "resources/presets", plugin / "presets",
                              std::filesystem::copy_options::overwrite_existing);
        pluginId = host().registerTestPlugin("Korvid", plugin / "lin_x64/Korvid.xpl");
        logger::init(host().root() / "bench-logs");
        host().asPlugin(pluginId, [this] {
            if (!korvid::LoadGlEntryPoints()) {
                std::cerr << "no GL entry points\n";
                std::exit(1);
            }
            XpSystemService::getInstance().init();
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            controller = std::make_shared<korvid::Korvid>(std::make_shared<korvid::XpEnvironment>());
        });
        hiddenOverlayFrame = bench::medianHostFrameSeconds();
        if (!host().runCommand("Korvid/overlay")) {
            std::cerr << "no overlay command\n";
            std::exit(1);
        }
        host().runFrame();
        const auto& bar = *controller->getUI()->mainBar;
        for (const auto& button :
             {bar.presetsButton, bar.depthOfFieldButton, bar.fieldOfViewButton, bar.colorsButton, bar.effectsButton}) {
            if (button) {
                click(*button);
            }
        }
        // Off every widget, so nothing shows its hover colour while idle.
        host().moveMouse(1900, 20);
        host().runFrames(3);
    }
};

// Never destroyed: the process ends with the plug-in loaded, as when the simulator quits.
LiveOverlay& overlay() {
    static LiveOverlay& made = *new LiveOverlay();
    return made;
}

void allPanelsIdleFrame(benchmark::State& state) {
    const LiveOverlay& live = overlay();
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
    state.counters["x simhost frame"] = mean / live.simhostFrame;
    state.counters["x hidden overlay"] = mean / live.hiddenOverlayFrame;
}

// A frame takes about a second on llvmpipe: a fixed count keeps the run short.
BENCHMARK(allPanelsIdleFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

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
