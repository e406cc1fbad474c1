/*
 * Finds an aircraft's preset by ranking the folder's file names and keeping the lowest rank, in a
 * single pass without sorting.
 */
#include "plugin/AircraftPresetFiles.h"

#include "foundation/Utilities.h"

#include <array>
#include <tuple>

namespace korvid::aircraft_presets {

namespace {

// Order matters: the index is the rank's first key, and the front entry is the ending that saves
// use.
constexpr std::array<const char*, 3> kEndings = {".acf.kvd.json", ".kvd.json", ".json"};

// The sort key of a matching name: its form, then whether it is not the form's exact spelling.
using Rank = std::tuple<std::size_t, bool, std::string>;

std::optional<Rank> rankOf(const std::string& fileName, const std::string& aircraftName) {
    for (std::size_t form = 0; form < kEndings.size(); ++form) {
        const std::string wanted = aircraftName + kEndings[form];
        if (util::iequals(fileName, wanted)) {
            // False sorts before true, so for "C172" the name "C172.acf.kvd.json" beats
            // "c172.acf.kvd.json", and both beat "C172.json".
            return Rank{form, fileName != wanted, fileName};
        }
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path savedFileName(const std::string& aircraftName) {
    return util::PathFromUtf8(aircraftName + kEndings.front());
}

// Empty when nothing matches; a folder that cannot be opened makes the iterator throw.
std::optional<std::filesystem::path> find(const std::filesystem::path& folder, const std::string& aircraftName) {
    std::optional<Rank> best;
    std::optional<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto rank = rankOf(util::Utf8FromPath(entry.path().filename()), aircraftName);
        if (rank && entry.is_regular_file() && (!best || *rank < *best)) {
            best = rank;
            found = entry.path();
        }
    }
    return found;
}

} // namespace korvid::aircraft_presets
