#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace updater {

// The MD5 digests published for one build.
struct PackageHashes {
    std::optional<std::string> package;
    std::optional<std::string> windows;
    std::optional<std::string> linux;
    std::optional<std::string> macos;

    static PackageHashes fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;
};

} // namespace updater
