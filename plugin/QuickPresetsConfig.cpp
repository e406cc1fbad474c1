/*
 * Keeps the quick-preset table in the inherited json value and hands out slot names from it. The
 * table starts with its full number of empty slots, but a loaded one may have another length or
 * shape, so the lookup checks each level before it reads a name.
 */
#include "plugin/QuickPresetsConfig.h"

#include "foundation/Logger.h"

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
    // Only a damaged file brings the defaults back; after the other results the table stays as the
    // load left it.
    if (result == LoadResult::damaged) {
        revertToDefaults();
    }
    return result == LoadResult::loaded;
}

std::string QuickPresetsConfig::slotName(std::uint64_t slot) {
    if (json.is_null()) {
        json = nlohmann::json::array();
    }
    const nlohmann::json* name = nullptr;
    if (json.is_array()) {
        // A table of 3 elements asked for slot 5 grows to 6, with elements 3 to 5 null.
        while (json.size() <= slot) {
            json.push_back(nullptr);
        }
        const auto& element = json[slot];
        // A null slot is a normal empty one, so it returns before the warning below.
        if (element.is_null()) {
            return {};
        }
        if (element.is_object() && element.contains("name")) {
            name = &element["name"];
        }
    }
    if (name == nullptr || !name->is_string()) {
        if (!wrongShapeLogged) {
            logger::log(logger::Level::warn, "korvid",
                        "The quick-preset table has a slot of the wrong shape; it is taken as empty");
            wrongShapeLogged = true;
        }
        return {};
    }
    return name->get<std::string>();
}

} // namespace korvid
