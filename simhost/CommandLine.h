#pragma once

#include "simhost/Host.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

// simhost's arguments: what to load, how the simulator is set up, what to run and record.
struct CommandLine {
    HostOptions host;
    std::vector<std::filesystem::path> plugins;
    int frames = -1;  // unset: 3 frames without a scenario, none before one
    std::filesystem::path screenshot;
    std::filesystem::path report;
    std::filesystem::path scenario;

    // Throws std::invalid_argument with a message fit for the user.
    static CommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

} // namespace simhost
