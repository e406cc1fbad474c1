#include "plugin/QuickPresetsConfig.h"

namespace korvid {

QuickPresetsConfig::QuickPresetsConfig() {
    revertToDefaults();
}

void QuickPresetsConfig::revertToDefaults() {
    json = nlohmann::json::array();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        json.push_back(nlohmann::json::object({{"name", ""}}));
    }
}

// A half-parsed table is not used: the file was moved aside and the slots start empty.
bool QuickPresetsConfig::loadFromFile(const std::filesystem::path& path) {
    const LoadResult result = loadMovingDamagedAside(path);
    if (result == LoadResult::damaged) {
        revertToDefaults();
    }
    return result == LoadResult::loaded;
}

} // namespace korvid
