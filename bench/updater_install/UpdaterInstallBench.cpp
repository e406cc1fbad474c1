// The time of an update of 65,535 entries (the most a package holds: 65,534 small files and the
// version file) in 256 new folders, its entries once in folder order and once alternating between
// the folders, in one run, each on a fresh tree; and how many files and folders each wrote to disk
// by itself. Each changed folder is written once per pass whatever the order, so the alternating
// package should take about the time of the other.
#include "Build6Fixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

constexpr int entries = 65535;
constexpr int folders = 256;
// The alternating package against the one in folder order.
constexpr double goalRatio = 1.25;

struct Measured {
    double seconds = 0;
    int flushes = 0;
};

// The engine tests' fixture, driven outside a test.
class MeasuredEngine : public updater::test::Build6Fixture {
public:
    void TestBody() override {}

    Measured install(bool alternating) {
        updater::test::ZipBuilder builder;
        constexpr int files = entries - 1;
        for (int file = 0; file < files; ++file) {
            const int folder = alternating ? file % folders : file * folders / files;
            builder.file(fmt::format("Korvid/{:03}/{:05}", folder, file), "x");
        }
        publishBuild6(builder.file("Korvid/version.json", versionJson(6)).bytes());
        if (!load().result.data) {
            throw std::runtime_error("the documents did not load");
        }
        // Each of the files written to disk by itself takes minutes on a busy disk.
        deliveryDeadline = std::chrono::minutes(20);
        Measured measured;
        beforeInstallCall = [&measured](std::string_view call, const std::filesystem::path&) {
            measured.flushes += call == "flush";
            return std::error_code();
        };
        const auto start = std::chrono::steady_clock::now();
        const auto result = update();
        measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.data) {
            throw std::runtime_error(result.message.value_or("the update failed"));
        }
        return measured;
    }
};

void interleavedAgainstFolderOrder(benchmark::State& state) {
    for (auto _ : state) {
        const Measured inFolderOrder = MeasuredEngine().install(false);
        const Measured alternating = MeasuredEngine().install(true);
        state.counters["alternating s"] = alternating.seconds;
        state.counters["folder order s"] = inFolderOrder.seconds;
        state.counters["ratio"] = alternating.seconds / inFolderOrder.seconds;
        state.counters["goal ratio"] = goalRatio;
        state.counters["alternating flushes"] = alternating.flushes;
        state.counters["folder order flushes"] = inFolderOrder.flushes;
    }
}

} // namespace

BENCHMARK(interleavedAgainstFolderOrder)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
