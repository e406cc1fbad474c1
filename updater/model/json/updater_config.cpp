/*
 * Reads and writes the two document links, filling in a build-time default for each one the
 * settings lack. Because toJson writes both links, saving a loaded config also stores the
 * defaults.
 */
#include "updater/model/json/updater_config.h"

#include "updater/model/json/json_fields.h"

namespace updater {

UpdaterConfig UpdaterConfig::fromJson(const nlohmann::json& object) {
    json_fields::requireObject(object, "\"updater.json\"");
    UpdaterConfig config;
    // Missing and null take the default, but an empty string counts as a value and is kept.
    config.updateInfoLink = json_fields::readText(object, "updateInfoLink").value_or(defaultUpdateInfoLink());
    config.versionsInfoLink =
        json_fields::readText(object, "versionsInfoLink").value_or(defaultVersionsInfoLink());
    return config;
}

nlohmann::json UpdaterConfig::toJson() const {
    return {{"updateInfoLink", updateInfoLink}, {"versionsInfoLink", versionsInfoLink}};
}

std::string UpdaterConfig::defaultUpdateInfoLink() {
    return KORVID_UPDATE_DOCUMENT_URL;
}

std::string UpdaterConfig::defaultVersionsInfoLink() {
    return KORVID_VERSIONS_DOCUMENT_URL;
}

} // namespace updater
