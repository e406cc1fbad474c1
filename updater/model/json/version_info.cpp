/*
 * Converts a version record whose fields are each optional; nothing checks that the version text
 * agrees with the numbers.
 */
#include "updater/model/json/version_info.h"

#include "updater/model/json/json_fields.h"

namespace updater {

VersionInfo VersionInfo::fromJson(const nlohmann::json& object) {
    json_fields::requireObject(object, "A version record");
    // Positional, so the order must match the struct's fields: swapping two of the four integers
    // would still compile.
    return VersionInfo{json_fields::readText(object, "version"),     json_fields::readInteger(object, "major"),
                       json_fields::readInteger(object, "minor"),    json_fields::readInteger(object, "revision"),
                       json_fields::readInteger(object, "buildNumber"), json_fields::readText(object, "link")};
}

nlohmann::json VersionInfo::toJson() const {
    using json_fields::valueOrNull;
    nlohmann::json object = {{"version", valueOrNull(version)},   {"major", valueOrNull(major)},
                             {"minor", valueOrNull(minor)},       {"revision", valueOrNull(revision)},
                             {"buildNumber", valueOrNull(buildNumber)}};
    // The link key is omitted when empty, whereas the five above are written as null.
    if (link) {
        object["link"] = *link;
    }
    return object;
}

} // namespace updater
