/*
 * Converts the four digests between JSON and optional strings; the text is taken as it stands,
 * with no check of length or hex digits.
 */
#include "updater/model/json/package_hashes.h"

#include "updater/model/json/json_fields.h"

namespace updater {

PackageHashes PackageHashes::fromJson(const nlohmann::json& object) {
    json_fields::requireObject(object, "An md5 record");
    return PackageHashes{json_fields::readText(object, "package"), json_fields::readText(object, "windows"),
                         json_fields::readText(object, "linux"), json_fields::readText(object, "macos")};
}

nlohmann::json PackageHashes::toJson() const {
    using json_fields::valueOrNull;
    // Absent digests are written as null, which readText turns back into an empty optional.
    return {{"package", valueOrNull(package)},
            {"windows", valueOrNull(windows)},
            {"linux", valueOrNull(linux)},
            {"macos", valueOrNull(macos)}};
}

} // namespace updater
