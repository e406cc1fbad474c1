/*
 * Settings that are complete as soon as they are constructed, because both links start from their
 * defaults; fromJson falls back to the same two functions.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace updater {

// The settings file "updater.json".
struct UpdaterConfig {
    std::string updateInfoLink = defaultUpdateInfoLink();
    std::string versionsInfoLink = defaultVersionsInfoLink();

    static UpdaterConfig fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;

    static std::string defaultUpdateInfoLink();
    static std::string defaultVersionsInfoLink();
};

} // namespace updater
