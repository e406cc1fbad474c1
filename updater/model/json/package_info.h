/*
 * Data passed between the versions list and JSON, with each part optional so that an incomplete
 * entry still loads.
 */
#pragma once

#include "updater/model/json/package_hashes.h"
#include "updater/model/json/version_info.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace updater {

// One published build.
struct PackageInfo {
    // Code using a build must test each field before reading it.
    std::optional<VersionInfo> version;
    std::optional<PackageHashes> md5;
    std::optional<std::string> link;
    std::optional<std::string> changeLogLink;
    std::optional<std::string> changeLog;

    static PackageInfo fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;
};

} // namespace updater
