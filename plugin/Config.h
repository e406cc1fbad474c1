#pragma once

#include "plugin/JsonObject.h"

namespace korvid {

// The settings file.
struct Config : JsonObject {
    static constexpr const char* kUsePostWindowCallback = "usePostWindowCallback";

    // False renders the effects before the simulator's windows are drawn, true after them, so
    // those windows are processed too.
    bool usePostWindowCallback = false;

    Config();

    bool saveToFile(const std::filesystem::path& path) override;
    bool loadFromFile(const std::filesystem::path& path) override;

  private:
    void revertToDefaults();
    void readFlag(const std::filesystem::path& path);
};

} // namespace korvid
