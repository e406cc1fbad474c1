#pragma once

// simhost.exe runs for the Windows checks: roots whose path holds a blank and letters outside any
// ANSI code page, scenarios written beside them, and the probe plug-in.
#include "fixtures/SimhostRun.h"
#include "foundation/Utilities.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace simhost_windows {

namespace fs = std::filesystem;
using korvid::test::SimhostRun;

// The case's simulator root, below a folder named with a blank, accents and CJK letters.
inline fs::path awkwardRoot(const std::string& name) {
    return fs::absolute(korvid::test::freshFolder(name)) / util::PathFromUtf8("Prüfung 東京 x") / "root";
}

inline fs::path writeScenario(const fs::path& root, const std::string& text) {
    fs::create_directories(root);
    const fs::path file = root.parent_path() / "scenario é.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

inline SimhostRun runScenario(const fs::path& root, const std::string& text, std::vector<std::string> arguments = {}) {
    arguments.push_back(korvid::test::Utf8Text(writeScenario(root, text)));
    return SimhostRun::run(root, std::move(arguments));
}

// Without GL, which the probe does not need: a faster start.
inline std::vector<std::string> withProbe(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.end(), {"--no-gl", "--plugin", KORVID_PROBE_PLUGIN});
    return arguments;
}

} // namespace simhost_windows
