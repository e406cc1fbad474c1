// Peak resident memory of the updater's engine over its idle state (before the measured load, or
// with the documents loaded before the measured update, as the window waits for the user), read
// from the high-water mark of a child process per case, so one case's peak never hides another's.
// The engine runs with the shipped caps against a loopback server. Each case prints its peak
// beside the bound the updater's README states for it.
#include "Build6Fixture.h"
#include "PeakMemory.h"

#include "updater/package/name_bounds.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using updater::test::PeakGrowth;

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
        return measureLoad();
    }

    // That many newer builds, each with a change log at its cap.
    PeakGrowth manyChangeLogs(int builds) {
        server.reply(
            "/Korvid/changelog.txt",
            updater::test::Reply{200, "text/plain", std::string(updater::HttpSettings{}.maxDocumentBytes, 'c')});
        std::vector<nlohmann::json> packages = {package(5, "1.0.5", updater::md5Hex(installedBinary))};
        for (int build = 6; build < 6 + builds; ++build) {
            auto withLog = package(build, "1.0." + std::to_string(build), "x");
            withLog["changeLogLink"] = server.url("/Korvid/changelog.txt?build=" + std::to_string(build));
            packages.push_back(withLog);
        }
        publish(packages);
        return measureLoad();
    }

    // A versions document at its cap, listing as many small packages as fit.
    PeakGrowth versionsDocumentAtItsCap() {
        std::vector<nlohmann::json> packages = {package(5, "1.0.5", updater::md5Hex(installedBinary))};
        const std::size_t cap = updater::HttpSettings{}.maxDocumentBytes;
        std::size_t bytes = versionsDocument(packages).size();
        for (int build = 6;; ++build) {
            nlohmann::json small = {{"version", {{"buildNumber", build}}}};
            // With the comma before it.
            const std::size_t more = small.dump().size() + 1;
            if (bytes + more > cap) {
                break;
            }
            bytes += more;
            packages.push_back(std::move(small));
        }
        publish(packages);
        return measureLoad();
    }

    // A package of that many small entries in a thousand folders, the last one the version file
    // or a name that is refused. The names are of 16 bytes, so 65,535 of them take what names may
    // take together.
    PeakGrowth manyEntries(int entries, bool refusedAtTheEnd) {
        updater::test::ZipBuilder builder;
        for (int i = 0; i < entries - 1; ++i) {
            builder.file(fmt::format("Korvid/{:03}/{:05}", i % 1000, i), "x");
        }
        builder.file(refusedAtTheEnd ? "Korvid/../../refused.txt" : "Korvid/version.json", versionJson(6));
        publishBuild6(builder.bytes());
        // Each of 65,535 files and 1,000 folders written to disk by itself takes minutes on a busy disk.
        deliveryDeadline = std::chrono::minutes(20);
        return measureUpdate();
    }

    // Names of some 3,900 bytes, each in folders of its own one letter deep ("Korvid/0000001/a/a/.../x"),
    // the most folders names of that many bytes together can make; the last one the version file.
    PeakGrowth deepFolders(std::size_t namesBytes) {
        const std::string versionFile = "Korvid/version.json";
        constexpr std::size_t longest = 3900;
        std::size_t left = namesBytes - versionFile.size();
        updater::test::ZipBuilder builder;
        for (int i = 0; left > 0; ++i) {
            // What is left after a name is long enough for the next one's folder.
            const std::size_t length = left > longest + 20 ? longest : left;
            std::string name = fmt::format("Korvid/{:07}/", i);
            while (name.size() + 3 <= length) {
                name += "a/";
            }
            name.append(length - name.size(), 'x');
            left -= length;
            builder.file(name, "x");
        }
        publishBuild6(builder.file(versionFile, versionJson(6)).bytes());
        // Making so many folders along such deep paths takes minutes.
        deliveryDeadline = std::chrono::minutes(20);
        return measureUpdate();
    }

private:
    PeakGrowth measureLoad() {
        return updater::test::peakGrowthOf([this] { return ending(load().result); });
    }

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

// The bounds the README states, in MiB over the idle state.
constexpr double downloadBound = 16;
constexpr double changeLogsBound = 48;
constexpr double versionsDocumentBound = 128;
constexpr double thousandEntriesBound = 16;
constexpr double maxEntriesBound = 160;

struct Case {
    std::string name;
    double boundMebibytes;
    std::function<PeakGrowth(MeasuredEngine&)> measure;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const bool isPackage : {false, true}) {
        for (const int status : {200, 302, 404, 500}) {
            all.push_back(
                {fmt::format("endlessAnswer/{}/{}", isPackage ? "package" : "document", status), downloadBound,
                 [isPackage, status](MeasuredEngine& engine) { return engine.endlessAnswer(isPackage, status); }});
        }
    }
    all.push_back({"manyChangeLogs/250x4MiB", changeLogsBound,
                   [](MeasuredEngine& engine) { return engine.manyChangeLogs(250); }});
    all.push_back({"versionsDocument/4MiBOfPackages", versionsDocumentBound,
                   [](MeasuredEngine& engine) { return engine.versionsDocumentAtItsCap(); }});
    all.push_back({"manyEntries/installed/1000", thousandEntriesBound,
                   [](MeasuredEngine& engine) { return engine.manyEntries(1000, false); }});
    all.push_back({"manyEntries/installed/65535", maxEntriesBound,
                   [](MeasuredEngine& engine) { return engine.manyEntries(65535, false); }});
    all.push_back({"namesAtTheirTotal/deepFolders", maxEntriesBound, [](MeasuredEngine& engine) {
                       return engine.deepFolders(updater::name_bounds::maxNamesTotalBytes);
                   }});
    all.push_back({"namesPastTheirTotal/deepFolders", downloadBound, [](MeasuredEngine& engine) {
                       return engine.deepFolders(updater::name_bounds::maxNamesTotalBytes + 1);
                   }});
    all.push_back({"manyEntries/refusedAtTheEnd/1000000", downloadBound,
                   [](MeasuredEngine& engine) { return engine.manyEntries(1000000, true); }});
    return all;
}

void registerAll() {
    for (const Case& measured : cases()) {
        benchmark::RegisterBenchmark(measured.name.c_str(),
                                     [measured](benchmark::State& state) {
                                         for (auto _ : state) {
                                             MeasuredEngine engine;
                                             const PeakGrowth growth = measured.measure(engine);
                                             state.counters["peak MiB over idle"] =
                                                 static_cast<double>(growth.kilobytes) / 1024.0;
                                             state.counters["bound MiB"] = measured.boundMebibytes;
                                             state.SetLabel(growth.output.substr(0, 100));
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
