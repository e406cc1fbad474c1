#pragma once

#include <optional>
#include <string>

// A preset name the user types becomes one file-name component in a presets folder.
namespace korvid {

// Kept for an aircraft: the name contains ".acf", is "Aircraft" in any case, or is the loaded aircraft's file
// name in any case.
bool isAircraftPresetName(const std::string& name, const std::string& currentAircraftName);

// Saved as the loaded aircraft's own preset, the file its plane load finds: "Aircraft", or the aircraft's file
// name, ASCII case ignored.
bool isCurrentAircraftPresetName(const std::string& name, const std::string& currentAircraftName);

// "Aircraft", "Last" and "Default", ASCII case ignored: list entries of the plug-in's own, never a listed file.
bool isReservedPresetName(const std::string& name);

// Why the name cannot name a preset file, or nothing when it can. "Last" and "Default" never can; "Aircraft" saves
// the loaded aircraft's file, so it needs a loaded aircraft.
std::optional<std::string> presetNameRefusal(const std::string& name, const std::string& currentAircraftName);

// The name with control characters and bytes of invalid UTF-8 written as \xNN, fit for a log line.
std::string escapedPresetName(const std::string& name);

} // namespace korvid
