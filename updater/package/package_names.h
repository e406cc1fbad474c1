#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The checks of a name the updater is given to write to: a package entry's, and each name of an
// install's record, which must pass the same checks the plan made before it wrote them.
namespace updater::package_names {

// Whether the name is one of the updater's own files, which no update writes: "updater" anywhere
// in it, matched as a case-insensitive file system compares names.
bool isUpdaterName(std::string_view name);

// The parts between the slashes, empty ones included.
std::vector<std::string_view> components(std::string_view name);

// Why an entry's name may not be unpacked, or nothing when it may.
std::optional<std::string> nameProblem(std::string_view name);
// Why a part of a name is longer than any file system the updater installs to holds, or nothing;
// checked before any other work on the name, whose whole length the archive bounds.
std::optional<std::string> partLengthProblem(std::string_view name);
// Why a name may not be unpacked because Windows or its file systems (NTFS, exFAT) could not hold
// it as it is, or nothing. Refused on every system, so a package unpacks the same everywhere.
std::optional<std::string> windowsNameProblem(std::string_view name);

// Why a name read from an install's record is not one its plan could have written (relative to
// the plug-in folder, normalised, none of the updater's own), or nothing.
std::optional<std::string> recordedNameProblem(std::string_view name);

} // namespace updater::package_names
