#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvid {

// Why the updater did not start: the system's error code and its text (UTF-8).
struct UpdaterStartFailure {
    std::uint32_t code = 0;
    std::string reason;
};

// Starts the updater program as a new process in its own folder with no arguments, and keeps
// nothing of it. Nothing when it started, else why not.
std::optional<UpdaterStartFailure> startUpdaterProcess(const std::filesystem::path& program);

} // namespace korvid
