// Peak resident memory and time of the updater's engine over its idle state on packages of deep
// entry names ("Korvid/a/a/.../a/entry-N"): one name ever longer and deeper, and a thousand names
// of one length ever deeper, up to the bound that every file system the updater installs to lies
// within and far past it. Each case runs the update in a child process of its own, whose
// high-water mark is reset when the update starts; the time is the update's own, measured there.
#include "Build6Fixture.h"
#include "PeakMemory.h"

#include "updater/package/name_bounds.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using updater::test::PeakGrowth;

// Whatever the depth: about what a package of as many short names takes.
constexpr double goalMebibytes = 32;
constexpr double goalSeconds = 10;

struct Measured {
    PeakGrowth growth;
    double seconds = 0;
};

// The engine tests' fixture, driven outside a test.
class MeasuredEngine : public updater::test::Build6Fixture {
public:
    void TestBody() override {}

    // That many entries under one folder of parts of partBytes each, their names of about
    // nameBytes, then the version file.
    Measured deepNames(int entries, std::size_t nameBytes, std::size_t partBytes) {
        std::string folder = "Korvid/";
        while (folder.size() + partBytes + 15 < nameBytes) {
            folder += std::string(partBytes, 'a') + "/";
        }
        updater::test::ZipBuilder builder;
        for (int i = 0; i < entries; ++i) {
            builder.file(fmt::format("{}entry-{:07}", folder, i), "x");
        }
        publishBuild6(builder.file("Korvid/version.json", versionJson(6)).bytes());
        if (!load().result.data) {
            throw std::runtime_error("the documents did not load");
        }
        const PeakGrowth growth = updater::test::peakGrowthOf([this] {
            const auto start = std::chrono::steady_clock::now();
            const auto result = update();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            return fmt::format("{}\n{}", took.count(),
                               result.data ? std::string("installed") : result.message.value_or("failed"));
        });
        const std::size_t lineEnd = growth.output.find('\n');
        return {{growth.kilobytes, growth.output.substr(lineEnd + 1)}, std::stod(growth.output.substr(0, lineEnd))};
    }
};

void report(benchmark::State& state, const Measured& measured) {
    state.counters["peak MiB over idle"] = static_cast<double>(measured.growth.kilobytes) / 1024.0;
    state.counters["goal MiB"] = goalMebibytes;
    state.counters["update s"] = measured.seconds;
    state.counters["goal s"] = goalSeconds;
    state.SetLabel(measured.growth.output.substr(0, 100));
}

// Arguments: entries, name bytes, bytes of each part of the folder they lie in.
void deepNames(benchmark::State& state) {
    for (auto _ : state) {
        report(state, MeasuredEngine().deepNames(static_cast<int>(state.range(0)), state.range(1), state.range(2)));
    }
}

constexpr auto atTheBound = static_cast<std::int64_t>(updater::name_bounds::maxNameBytes) - 100;
// With the version file, within the names' total.
constexpr auto manyAtTheBound = static_cast<std::int64_t>(updater::name_bounds::maxNamesTotalBytes) / atTheBound - 1;

} // namespace

BENCHMARK(deepNames)
    ->ArgNames({"entries", "nameBytes", "partBytes"})
    // One name, ever longer and deeper.
    ->Args({1, 1000, 1})
    ->Args({1, atTheBound, 1})
    ->Args({1, 16000, 1})
    ->Args({1, 65000, 1})
    // A thousand names, short; then as many names at the bound as the names' total takes, ever
    // deeper; then a thousand past the bound.
    ->Args({1000, 30, 1})
    ->Args({manyAtTheBound, atTheBound, 250})
    ->Args({manyAtTheBound, atTheBound, 16})
    ->Args({manyAtTheBound, atTheBound, 1})
    ->Args({1000, 16000, 1})
    ->Args({1000, 32000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
