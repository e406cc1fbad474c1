// A random search for fonts that break the immediate-mode windows: copies of the simulator's font
// with 1 to 4 bytes changed in one of the tables FreeType reads glyphs through, or anywhere, or
// cut short, each through the windows' font code in a process of its own (the font probe). Every
// copy must end normally, in the font itself or in the built-in font, drawn on the display.
//   kwui_font_damage_search [COUNT [SEED]]      defaults: 4000 copies, seed 1
// It prints the counts and keeps each copy that ended otherwise in font-damage-search/ of its build
// folder; its exit code is 1 when there was one. Not a test: thousands of processes take a minute
// on Linux, some more under wine (build/windows/tests/kwui/windows/kwui_font_damage_search.exe,
// run with scripts/wine-run.sh).
#include "fixtures/DamagedFonts.h"
#include "fixtures/SimhostProcess.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace korvid::test;

namespace {

// Much longer than any font takes: one that runs past it hangs.
constexpr std::chrono::seconds kProbeLimit{20};
constexpr std::array<const char*, 7> kTables = {"glyf", "loca", "hmtx", "cmap", "head", "hhea", "maxp"};

struct Damage {
    std::string kind;
    FontBytes font;
};

unsigned char randomByte(std::mt19937& generator) {
    // Half of them the values that mark a field's ends.
    constexpr std::array<unsigned char, 4> edges = {0x00, 0x7F, 0x80, 0xFF};
    return generator() % 2 == 0 ? edges[generator() % edges.size()] : static_cast<unsigned char>(generator());
}

Damage damaged(const FontBytes& intact, std::mt19937& generator) {
    const std::size_t kind = generator() % (kTables.size() + 2);
    if (kind == kTables.size() + 1) {
        const std::size_t length = generator() % intact.size();
        return {"cut", truncated(intact, length)};
    }
    std::size_t start = 0;
    std::size_t size = intact.size();
    std::string name = "anywhere";
    if (kind < kTables.size()) {
        name = kTables[kind];
        start = tableOffset(intact, name);
        size = readU32(intact, tableRecord(intact, name) + 12);
    }
    FontBytes font = intact;
    const int changes = 1 + static_cast<int>(generator() % 4);
    for (int change = 0; change < changes; ++change) {
        font[start + generator() % size] = randomByte(generator);
    }
    return {name, std::move(font)};
}

enum class Ending { itsOwn, builtIn, fault };

// The probe's exit code (on Windows an exception's code when one ended it), or nothing when it
// still ran at the limit and was ended.
std::optional<int> runProbe(const std::vector<fs::path>& arguments) {
#ifdef _WIN32
    std::vector<std::wstring> wide;
    for (const fs::path& argument : arguments) {
        wide.push_back(argument.wstring());
    }
    const ChildExit exit = RunChild(KORVID_FONT_PROBE, wide, kProbeLimit);
    return exit.finished ? std::optional<int>(static_cast<int>(exit.code)) : std::nullopt;
#else
    std::vector<std::string> narrow;
    for (const fs::path& argument : arguments) {
        narrow.push_back(argument.string());
    }
    StartedProcess process(KORVID_FONT_PROBE, narrow);
    const auto deadline = std::chrono::steady_clock::now() + kProbeLimit;
    while (process.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (process.running()) {
        return std::nullopt;
    }
    return process.wait();
#endif
}

// The probe's run on the font: the font it drew with, or a fault with what went wrong.
Ending probe(const fs::path& folder, const FontBytes& font, std::string& fault) {
    const fs::path file = folder / "Roboto-Regular.ttf";
    const fs::path report = folder / "report.json";
    writeFile(file, font);
    fs::remove(report);
    const std::optional<int> code = runProbe({file, folder, report});
    if (!code) {
        fault = "still running after " + std::to_string(kProbeLimit.count()) + " s";
        return Ending::fault;
    }
    if (*code != 0) {
        // On Linux 128 and more is 128 plus the signal that ended it.
        fault = "ended with code " + std::to_string(*code);
        return Ending::fault;
    }
    std::ifstream in(report);
    const nlohmann::json result = nlohmann::json::parse(in, nullptr, false);
    if (!result.is_object() || result["drawnOnTheDisplay"] != true) {
        fault = "drawn off the display, or no report";
        return Ending::fault;
    }
    return result["fontSize"] == 18 ? Ending::itsOwn : Ending::builtIn;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 4000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 1;
    const fs::path output = fs::path(KORVID_BUILD_DIR) / "font-damage-search";
    const fs::path work = output / "work";
    fs::remove_all(output);
    fs::create_directories(work);
    const FontBytes intact = intactSimulatorFont();
    std::mt19937 generator(seed);
    std::map<std::string, std::array<int, 3>> endings; // by damage kind: its own, built-in, faults
    int faults = 0;
    for (int copy = 0; copy < count; ++copy) {
        const Damage damage = damaged(intact, generator);
        std::string fault;
        const Ending ending = probe(work, damage.font, fault);
        ++endings[damage.kind][static_cast<std::size_t>(ending)];
        if (ending == Ending::fault) {
            ++faults;
            const fs::path kept = output / ("fault-" + std::to_string(copy) + "-" + damage.kind + ".ttf");
            writeFile(kept, damage.font);
            std::cout << kept.string() << ": " << fault << std::endl;
        }
        fs::remove_all(work);
        fs::create_directories(work);
    }
    std::cout << count << " damaged copies of " << KORVID_SIMULATOR_FONT << " (seed " << seed << ")\n";
    std::cout << "damage      its own  built-in  faults\n";
    std::array<int, 3> total{};
    for (const auto& [kind, counted] : endings) {
        std::printf("%-10s %8d %9d %7d\n", kind.c_str(), counted[0], counted[1], counted[2]);
        for (std::size_t ending = 0; ending < total.size(); ++ending) {
            total[ending] += counted[ending];
        }
    }
    std::printf("%-10s %8d %9d %7d\n", "all", total[0], total[1], total[2]);
    return faults == 0 ? 0 : 1;
}
