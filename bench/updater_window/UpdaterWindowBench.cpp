#include "ChildProcess.h"
#include "EngineFixture.h"
#include "PeakMemory.h"
#include "fixtures/WaitUntil.h"

#include "simhost/XvfbServer.h"
#include "updater/ui/my_app.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The window's own thread, where texts are laid out and frames built, without the GL driver's
// threads, which draw the same few lines whatever the text.
double windowThreadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Built from the tests' fixture: a plug-in tree of build 5 and a loopback server publishing build 5
// and newer builds, the change logs behind links as a server sends them.
class IdleWindow : public updater::test::EngineFixture {
public:
    // That many newer builds, each with this change log (under the 4 MiB cap; together at most
    // what one load keeps).
    IdleWindow(int newerBuilds, const std::string& changeLog) {
        std::vector<nlohmann::json> packages = {package(5, "1.0.5", updater::md5Hex(installedBinary))};
        for (int build = 6; build < 6 + newerBuilds; ++build) {
            const std::string path = "/Korvid/changelog-" + std::to_string(build) + ".txt";
            auto newer = package(build, "1.0." + std::to_string(build), "x", server.url("/Korvid/package.zip"), "y");
            newer["changeLogLink"] = server.url(path);
            server.reply(path, updater::test::Reply{200, "text/plain", changeLog});
            packages.push_back(newer);
        }
        publish(packages);
        window = std::make_unique<updater::MyApp>(params, services());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (!showsTheChangeLog() && std::chrono::steady_clock::now() < deadline) {
            const double before = windowThreadCpuSeconds();
            window->frame();
            firstFrameCpu = windowThreadCpuSeconds() - before;
        }
        // Centred columns are measured on one frame and placed on the next.
        for (int i = 0; i < 5; ++i) {
            window->frame();
        }
    }

    bool showsTheChangeLog() const { return window->model().currentView() == updater::View::updateAvailable; }
    std::size_t changeLogSize() const { return window->model().changeLog().size(); }
    // The window thread's CPU in the frame that first showed the loaded change log: the load's end,
    // the text made of it, its layout and its drawing.
    double firstFrameCpuSeconds() const { return firstFrameCpu; }
    void frame() { window->frame(); }

private:
    void TestBody() override {}

    updater::UiParams params;
    std::unique_ptr<updater::MyApp> window;
    double firstFrameCpu = 0.0;
};

std::string repeatedUpTo(const std::string& line, std::size_t bytes) {
    std::string text;
    while (text.size() + line.size() <= bytes) {
        text += line;
    }
    return text;
}

// Lines of 48 bytes up to that size, the rest filled with dots.
std::string changeLogOf(std::size_t bytes) {
    std::string text;
    while (text.size() + 48 <= bytes) {
        text += "Fixed the vignette on wide screens, build " + std::to_string(text.size() % 1000) + ".\n";
    }
    return text.append(bytes - text.size(), '.');
}

// The real window's peak resident memory over its idle state (open and drawn, showing an update
// with a one-line change log) while it loads and shows change logs: what the engine keeps of them,
// the text the window makes of them, its lines and the frames drawn. The window runs in a child
// of its own, whose high-water mark is reset once the window is idle; the server stays in this
// process, so its copies of the answers never count.
class WindowMemory : public updater::test::EngineFixture {
public:
    // Each of that many newer builds with this change log; then, when asked, the same loaded again
    // while they are shown, as after an update. Returns the peak of the load, of the reload, and
    // the size of the change log shown, in KiB, KiB and bytes.
    std::vector<std::int64_t> measure(int builds, const std::string& changeLog, bool reload) {
        publishChangeLogs(1, "Fixed the vignette.");
        const std::filesystem::path idle = tree.workingDirectory() / "window-idle";
        const std::filesystem::path go = tree.workingDirectory() / "window-go";
        updater::test::ChildProcess child([&] {
            updater::UiParams params;
            updater::MyApp window(params, services());
            showUpdate(window);
            updater::test::writeFile(idle, "");
            if (!korvid::test::waitUntil([&] { return std::filesystem::exists(go); }, std::chrono::seconds(120))) {
                throw std::runtime_error("the change logs were not published");
            }
            const updater::test::PeakMark mark;
            window.model().refresh();
            showUpdate(window);
            std::string figures = std::to_string(mark.growthKilobytes());
            if (reload) {
                window.model().refresh();
                showUpdate(window);
            }
            return fmt::format("{} {} {}", figures, mark.growthKilobytes(), window.model().changeLog().size());
        });
        if (!korvid::test::waitUntil([&] { return std::filesystem::exists(idle) || !child.running(); },
                                     std::chrono::seconds(120))) {
            throw std::runtime_error("the window did not show its first update");
        }
        publishChangeLogs(builds, changeLog);
        updater::test::writeFile(go, "");
        if (child.wait() != 0) {
            throw std::runtime_error("the window failed: " + child.output());
        }
        std::istringstream figures(child.output());
        std::vector<std::int64_t> values(3);
        figures >> values[0] >> values[1] >> values[2];
        return values;
    }

private:
    void TestBody() override {}

    void publishChangeLogs(int builds, const std::string& changeLog) {
        server.reply("/Korvid/changelog.txt", updater::test::Reply{200, "text/plain", changeLog});
        std::vector<nlohmann::json> packages = {package(5, "1.0.5", updater::md5Hex(installedBinary))};
        for (int build = 6; build < 6 + builds; ++build) {
            auto newer = package(build, "1.0." + std::to_string(build), "x", server.url("/Korvid/package.zip"), "y");
            newer["changeLogLink"] = server.url("/Korvid/changelog.txt?build=" + std::to_string(build));
            packages.push_back(newer);
        }
        publish(packages);
    }

    // Until the update-available view shows the load's change log, laid out on the frames after.
    static void showUpdate(updater::MyApp& window) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        do {
            window.frame();
        } while (window.model().currentView() != updater::View::updateAvailable &&
                 std::chrono::steady_clock::now() < deadline);
        for (int i = 0; i < 5; ++i) {
            window.frame();
        }
    }
};

// The bound the README states for the window with change logs, in MiB over its idle state.
constexpr double changeLogsBound = 48;

// Arguments: newer builds, the line each change log repeats up to the document cap ("\n" a
// line break alone), whether the window loads it all again while it shows it.
void BM_ChangeLogMemory(benchmark::State& state, int builds, std::string line, bool reload) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    for (auto _ : state) {
        WindowMemory window;
        const auto figures =
            window.measure(builds, repeatedUpTo(line, updater::HttpSettings{}.maxDocumentBytes), reload);
        state.counters["peak MiB over idle"] = static_cast<double>(figures[0]) / 1024.0;
        if (reload) {
            state.counters["reload peak MiB"] = static_cast<double>(figures[1]) / 1024.0;
        }
        state.counters["bound MiB"] = changeLogsBound;
        state.counters["change log MiB"] = static_cast<double>(figures[2]) / (1 << 20);
    }
}

// The small change log's CPU per frame, once measured, for the large one's comparison.
std::optional<double> smallChangeLogCpuPerFrame;

// One idle frame: input polled, no transfer running, the view drawn, the frame paced by the
// window's own wait for events (50 ms). CPU is the whole process's, Mesa's threads included.
void BM_IdleFrame(benchmark::State& state) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    constexpr int newerBuilds = 12;
    IdleWindow window(newerBuilds, changeLogOf(static_cast<std::size_t>(state.range(0)) / newerBuilds));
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

// 4 MiB in one paragraph, laid out from the first frame that shows it, costs at most this many
// times 4 MiB in lines of 80 bytes; idle frames cost the same whatever the text's shape.
constexpr double firstFrameGoal = 2;

// The frames of 80-byte lines, per size, for the other shapes' comparison.
std::map<std::size_t, std::pair<double, double>> linesFirstAndIdleCpu;

// One newer build with a change log of that many bytes, in units of lineBytes each ending in
// lineEnd: a line break (of one byte, line breaks alone), a carriage return alone, or a blank (the
// whole log one paragraph). The
// window thread's CPU in the first frame that shows it and in an idle frame after it.
void BM_ChangeLogShape(benchmark::State& state, std::size_t lineBytes, char lineEnd, std::size_t bytes) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string unit = "Fixed the vignette on wide screens and the film grain of build ";
    unit.resize(lineBytes - 1, '7');
    unit.push_back(lineEnd);
    IdleWindow window(1, repeatedUpTo(unit, bytes));
    if (!window.showsTheChangeLog()) {
        state.SkipWithError("the window did not show the change log");
        return;
    }
    const double cpuBefore = windowThreadCpuSeconds();
    for (auto _ : state) {
        window.frame();
    }
    const double first = window.firstFrameCpuSeconds();
    const double idle = (windowThreadCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["first frame ms"] = first * 1e3;
    state.counters["idle ms/frame"] = idle * 1e3;
    if (lineBytes == 80 && lineEnd == '\n') {
        linesFirstAndIdleCpu[bytes] = {first, idle};
    } else if (const auto lines = linesFirstAndIdleCpu.find(bytes); lines != linesFirstAndIdleCpu.end()) {
        state.counters["first x lines"] = first / lines->second.first;
        state.counters["first goal x"] = firstFrameGoal;
        state.counters["idle x lines"] = idle / lines->second.second;
    }
}

// The font atlas both faces share, as the GPU holds it (RGBA, 4 bytes a pixel).
void BM_FontAtlas(benchmark::State& state) {
    static const auto display = simhost::XvfbServer::ensureDisplay();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    IdleWindow window(1, changeLogOf(100));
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

BENCHMARK_CAPTURE(BM_ChangeLogMemory, 250x4MiB, 250, "Fixed the vignette on wide screens, build 123.\n", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ChangeLogMemory, 250x4MiBLoadedTwice, 250, "Fixed the vignette on wide screens, build 123.\n",
                  true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ChangeLogMemory, 4x4MiBOfShortLines, 4, "Fixed.\n", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ChangeLogMemory, 4x4MiBOfLineBreaks, 4, "\n", false)->Iterations(1)->Unit(benchmark::kSecond);

// Each size in lines first, the shape the others are compared with.
BENCHMARK_CAPTURE(BM_ChangeLogShape, 1MiBIn80ByteLines, 80, '\n', std::size_t{1} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 1MiBInCrOnlyLines, 80, '\r', std::size_t{1} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 1MiBInOneParagraph, 80, ' ', std::size_t{1} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 4MiBIn80ByteLines, 80, '\n', std::size_t{4} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 4MiBInCrOnlyLines, 80, '\r', std::size_t{4} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 4MiBInOneParagraph, 80, ' ', std::size_t{4} << 20)->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangeLogShape, 4MiBOfLineBreaks, 1, '\n', std::size_t{4} << 20)->Iterations(60);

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
