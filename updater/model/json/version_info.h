#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace updater {

// The installed "version.json", and the version record of each published package.
struct VersionInfo {
    std::optional<std::string> version;
    std::optional<std::int32_t> major;
    std::optional<std::int32_t> minor;
    std::optional<std::int32_t> revision;
    std::optional<std::int32_t> buildNumber;
    std::optional<std::string> link;

    static VersionInfo fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;
};

} // namespace updater
