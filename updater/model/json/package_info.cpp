/*
 * Converts one build's entry, handing the nested version and hashes to their own types and reading
 * the plain texts itself. An error thrown by a nested record passes straight through, so one bad
 * field rejects the entry.
 */
#include "updater/model/json/package_info.h"

#include "updater/model/json/json_fields.h"

namespace updater {

PackageInfo PackageInfo::fromJson(const nlohmann::json& object) {
    json_fields::requireObject(object, "Each entry of \"versions\"");
    PackageInfo package;
    // Missing or null leaves the optional empty, while {} gives a VersionInfo whose fields are all
    // empty.
    if (const nlohmann::json* version = json_fields::readObject(object, "version")) {
        package.version = VersionInfo::fromJson(*version);
    }
    if (const nlohmann::json* md5 = json_fields::readObject(object, "md5")) {
        package.md5 = PackageHashes::fromJson(*md5);
    }
    package.link = json_fields::readText(object, "link");
    package.changeLogLink = json_fields::readText(object, "changeLogLink");
    package.changeLog = json_fields::readText(object, "changeLog");
    return package;
}

nlohmann::json PackageInfo::toJson() const {
    nlohmann::json object = {{"version", version ? version->toJson() : nlohmann::json(nullptr)},
                             {"md5", md5 ? md5->toJson() : nlohmann::json(nullptr)},
                             {"link", json_fields::valueOrNull(link)}};
    // Left out when absent, unlike the three keys above, which are written as null.
    if (changeLogLink) {
        object["changeLogLink"] = *changeLogLink;
    }
    if (changeLog) {
        object["changeLog"] = *changeLog;
    }
    return object;
}

} // namespace updater
