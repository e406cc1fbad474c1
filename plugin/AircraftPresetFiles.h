#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where an aircraft's preset lives in the aircraft presets folder. The save writes
// "<aircraft>.acf.kvd.json"; older files may be named "<aircraft>.kvd.json" or "<aircraft>.json".
// Names compare ignoring ASCII case.
namespace korvid::aircraft_presets {

// The file name a save writes for the aircraft (its file name without ".acf").
std::filesystem::path savedFileName(const std::string& aircraftName);

// The aircraft's preset file: the save's own name first, then the save's form in other cases,
// then the older forms, each in byte order of names, so the directory's order never decides.
std::optional<std::filesystem::path> find(const std::filesystem::path& folder, const std::string& aircraftName);

} // namespace korvid::aircraft_presets
