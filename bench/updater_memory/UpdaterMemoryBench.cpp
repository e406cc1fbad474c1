// Peak resident memory of the updater's engine over its idle state (before the measured load, or
// with the documents loaded before the measured update, as the window waits for the user), read
// from the high-water mark of a child process per case, so one case's peak never hides another's.
// The engine runs with the shipped caps against a loopback server.
#include "Build6Fixture.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace {

using updater::test::PeakGrowth;

// "A few tens of MiB" for any download, whatever the server sends; a package of any entry count.
constexpr double downloadGoalMebibytes = 32;
constexpr double packageGoalMebibytes = 256;

// The engine tests' fixture, driven outside a test.
class MeasuredEngine : public updater::test::Build6Fixture {
public:
    void TestBody() override {}

    // Any status with an endless body, for the versions document or the package; a redirect
    // leads to the real one.
    PeakGrowth endlessAnswer(bool isPackage, int status) {
        const std::string archive = updater::test::ZipBuilder().file("Korvid/readme.txt", "new read-me").bytes();
        publishBuild6(archive);
        server.reply("/Korvid/moved.zip", updater::test::Reply{200, "application/zip", archive});
        updater::test::Reply endless{status, "text/html"};
        endless.endless = true;
        if (status == 302) {
            endless.location = server.url(isPackage ? "/Korvid/moved.zip" : "/Korvid/versions.json");
        }
        if (isPackage) {
            server.reply("/Korvid/package.zip", endless);
            return measureUpdate();
        }
        server.reply("/Korvid/endless.json", endless);
        tree.writeSettings(server.url("/Korvid/endless.json"));
        return updater::test::peakGrowthOf([this] { return ending(load().result); });
    }

    // A package of that many small entries in a thousand folders, the last one the version file
    // or a name that is refused.
    PeakGrowth manyEntries(int entries, bool refusedAtTheEnd) {
        updater::test::ZipBuilder builder;
        for (int i = 0; i < entries - 1; ++i) {
            builder.file(fmt::format("Korvid/many/{:03}/entry-{:07}.txt", i % 1000, i), "x");
        }
        builder.file(refusedAtTheEnd ? "Korvid/../../refused.txt" : "Korvid/version.json", versionJson(6));
        publishBuild6(builder.bytes());
        return measureUpdate();
    }

private:
    PeakGrowth measureUpdate() {
        if (!load().result.data) {
            throw std::runtime_error("the documents did not load");
        }
        return updater::test::peakGrowthOf([this] { return ending(update()); });
    }

    static std::string ending(const updater::Result<bool>& result) {
        return result.data ? std::string("succeeded") : result.message.value_or("failed");
    }
};

void report(benchmark::State& state, const PeakGrowth& growth, double goalMebibytes) {
    state.counters["peak MiB over idle"] = static_cast<double>(growth.kilobytes) / 1024.0;
    state.counters["goal MiB"] = goalMebibytes;
    state.SetLabel(growth.output.substr(0, 100));
}

void registerAll() {
    for (const bool isPackage : {false, true}) {
        for (const int status : {200, 302, 404, 500}) {
            benchmark::RegisterBenchmark(
                fmt::format("endlessAnswer/{}/{}", isPackage ? "package" : "document", status).c_str(),
                [isPackage, status](benchmark::State& state) {
                    for (auto _ : state) {
                        report(state, MeasuredEngine().endlessAnswer(isPackage, status), downloadGoalMebibytes);
                    }
                })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    struct Package {
        const char* name;
        int entries;
        bool refused;
    };
    for (const Package& package :
         {Package{"manyEntries/installed/1000", 1000, false}, Package{"manyEntries/installed/65535", 65535, false},
          Package{"manyEntries/refusedAtTheEnd/1000000", 1000000, true}}) {
        benchmark::RegisterBenchmark(
            package.name,
            [package](benchmark::State& state) {
                for (auto _ : state) {
                    report(state, MeasuredEngine().manyEntries(package.entries, package.refused), packageGoalMebibytes);
                }
            })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
