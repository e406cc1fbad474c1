#pragma once

#include <optional>
#include <string>

// A preset name the user types becomes one file-name component in a presets folder.
namespace korvid {

// Kept for an aircraft: the name contains ".acf" or is "Aircraft" in any case.
bool isAircraftPresetName(const std::string& name);

// Why the name cannot name a preset file, or nothing when it can. "Aircraft" needs a loaded aircraft.
std::optional<std::string> presetNameRefusal(const std::string& name, const std::string& currentAircraftName);

// The name with control characters and bytes of invalid UTF-8 written as \xNN, fit for a log line.
std::string escapedPresetName(const std::string& name);

} // namespace korvid
