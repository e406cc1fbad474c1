/*
 * Converts the whole list entry by entry, keeping its order; the first invalid entry throws and no
 * partial list is returned.
 */
#include "updater/model/json/versions.h"

#include "updater/model/json/json_fields.h"

#include <stdexcept>

namespace updater {

Versions Versions::fromJson(const nlohmann::json& object) {
    json_fields::requireObject(object, "The versions document");
    const auto list = object.find("versions");
    // Here missing or null is an error, though an empty list is accepted.
    if (list == object.end() || !list->is_array()) {
        throw std::runtime_error("The versions document has no \"versions\" list");
    }
    Versions document;
    for (const nlohmann::json& element : *list) {
        document.versions.push_back(PackageInfo::fromJson(element));
    }
    return document;
}

nlohmann::json Versions::toJson() const {
    // Starts as an array so that no versions gives [] and not null, which fromJson would refuse.
    nlohmann::json list = nlohmann::json::array();
    for (const PackageInfo& package : versions) {
        list.push_back(package.toJson());
    }
    return {{"versions", list}};
}

} // namespace updater
