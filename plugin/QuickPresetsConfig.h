#pragma once

#include "plugin/JsonObject.h"

namespace korvid {

// The quick-preset table: element i is the slot fired by the command numbered i + 1; its "name"
// is a preset's list name, the empty text for an empty slot.
struct QuickPresetsConfig : JsonObject {
    static constexpr int kSlotCount = 20;

    QuickPresetsConfig();

    bool loadFromFile(const std::filesystem::path& path) override;

  private:
    void revertToDefaults();
};

} // namespace korvid
