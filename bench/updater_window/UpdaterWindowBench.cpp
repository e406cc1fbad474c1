#include "EngineFixture.h"

#include "simhost/XvfbServer.h"
#include "updater/ui/my_app.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

namespace {

// Built from the tests' fixture: a plug-in tree of build 5 and a loopback server publishing build 5
// and newer builds, the change logs behind links as a server sends them.
class IdleWindow : public updater::test::EngineFixture {
public:
    // Twelve newer builds, their change logs together this long (each under the 4 MiB cap; at
    // most what one load keeps).
    explicit IdleWindow(std::size_t changeLogBytes) {
        constexpr int newerBuilds = 12;
        std::vector<nlohmann::json> packages = {package(5, "1.0.5", updater::md5Hex(installedBinary))};
        for (int build = 6; build < 6 + newerBuilds; ++build) {
            const std::string path = "/Korvid/changelog-" + std::to_string(build) + ".txt";
            auto newer = package(build, "1.0." + std::to_string(build), "x", server.url("/Korvid/package.zip"), "y");
            newer["changeLogLink"] = server.url(path);
            server.reply(path, updater::test::Reply{200, "text/plain", changeLogOf(changeLogBytes / newerBuilds)});
            packages.push_back(newer);
        }
        publish(packages);
        window = std::make_unique<updater::MyApp>(params, services());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window->model().currentView() != updater::View::updateAvailable &&
               std::chrono::steady_clock::now() < deadline) {
            window->frame();
        }
        // Laid out and measured on the first frames that show it.
        for (int i = 0; i < 5; ++i) {
            window->frame();
        }
    }

    bool showsTheChangeLog() const { return window->model().currentView() == updater::View::updateAvailable; }
    std::size_t changeLogSize() const { return window->model().changeLog().size(); }
    void frame() { window->frame(); }

private:
    void TestBody() override {}

    static std::string changeLogOf(std::size_t bytes) {
        std::string text;
        while (text.size() + 48 <= bytes) {
            text += "Fixed the vignette on wide screens, build " + std::to_string(text.size() % 1000) + ".\n";
        }
        return text.append(bytes - text.size(), '.');
    }

    updater::UiParams params;
    std::unique_ptr<updater::MyApp> window;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The small change log's CPU per frame, once measured, for the large one's comparison.
std::optional<double> smallChangeLogCpuPerFrame;

// One idle frame: input polled, no transfer running, the view drawn, the frame paced by the
// window's own wait for events (50 ms). CPU is the whole process's, Mesa's threads included.
void BM_IdleFrame(benchmark::State& state) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    IdleWindow window(static_cast<std::size_t>(state.range(0)));
    if (!window.showsTheChangeLog()) {
        state.SkipWithError("the window did not show the change log");
        return;
    }
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        window.frame();
    }
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpuPerFrame = cpu / static_cast<double>(state.iterations());
    state.counters["change log bytes"] = benchmark::Counter(static_cast<double>(window.changeLogSize()),
                                                            benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["CPU ms/frame"] = cpuPerFrame * 1e3;
    state.counters["cores"] = cpu / wall;
    if (state.range(0) <= 1024) {
        smallChangeLogCpuPerFrame = cpuPerFrame;
    } else if (smallChangeLogCpuPerFrame) {
        state.counters["x small"] = cpuPerFrame / *smallChangeLogCpuPerFrame;
    }
}

// The font atlas both faces share, as the GPU holds it (RGBA, 4 bytes a pixel).
void BM_FontAtlas(benchmark::State& state) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    IdleWindow window(100);
    for (auto _ : state) {
        window.frame();
    }
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    state.counters["width"] = atlas.TexWidth;
    state.counters["height"] = atlas.TexHeight;
    state.counters["glyphs"] = atlas.Fonts[0]->Glyphs.Size + atlas.Fonts[1]->Glyphs.Size;
    state.counters["MiB"] = static_cast<double>(atlas.TexWidth) * atlas.TexHeight * 4 / (1 << 20);
}

BENCHMARK(BM_FontAtlas)->Iterations(1);

BENCHMARK(BM_IdleFrame)
    ->Arg(100)
    ->Arg(static_cast<std::int64_t>(updater::Updater::maxChangeLogBytes))
    ->Iterations(60)
    ->Repetitions(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
