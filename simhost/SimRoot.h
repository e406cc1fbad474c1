#pragma once

#include <filesystem>

namespace simhost {

// The simulator's folder tree as a plug-in sees it: preferences, plug-ins, the UI font.
class SimRoot {
public:
    static void prepare(const std::filesystem::path& root);
    // Merges a plug-in's folder (the parent of its binary's folder) into Resources/plugins and
    // returns the copied binary, which is what the simulator would load.
    static std::filesystem::path installPlugin(const std::filesystem::path& root, const std::filesystem::path& binary);
    static std::filesystem::path aircraftPath(const std::filesystem::path& root, const std::string& aircraftFile);
};

} // namespace simhost
