#pragma once

#include "plugin/JsonObject.h"

#include <cstdint>
#include <string>

namespace korvid {

// The quick-preset table: element i is the slot fired by the command numbered i + 1; its "name"
// is a preset's list name, the empty text for an empty slot.
struct QuickPresetsConfig : JsonObject {
    static constexpr int kSlotCount = 20;

    QuickPresetsConfig();

    bool loadFromFile(const std::filesystem::path& path) override;

    // The preset name of a slot; empty for an empty slot or one of the wrong shape (said once).
    // A table shorter than the slot is first lengthened with null slots, as it is written back.
    std::string slotName(std::uint64_t slot);

private:
    void revertToDefaults();

    bool wrongShapeLogged = false;
};

} // namespace korvid
