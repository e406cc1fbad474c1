#pragma once

#include "updater/model/json/package_info.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace updater {

// The published versions document, in the publisher's order.
struct Versions {
    std::vector<PackageInfo> versions;

    static Versions fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;
};

} // namespace updater
