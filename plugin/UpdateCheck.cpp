/*
 * Compares the running build with the number in a downloaded document. The steps run in a fixed
 * order: probe, choice of address, one request, reading of the number; a step that yields nothing
 * usable ends in the answer false. The settings file and the downloaded body are both read through
 * TopLevelJsonMember, so its depth limit holds for both.
 */
#include "plugin/UpdateCheck.h"

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "plugin/TopLevelJsonMember.h"
#include "plugin/UpdateEndpoints.h"
#include "plugin/Version.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>

namespace korvid {

namespace {

using logger::Level;

constexpr const char* kUpdateCheckLogCategory = "updater";
// Bounds the document request only; the probe is given no limit here.
constexpr std::chrono::milliseconds kDocumentTimeout{5000};

bool isWebAddress(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// The updater folder's "updateInfoLink", when the file holds a usable one.
std::string documentUrl(const std::filesystem::path& updaterFolder) {
    const auto settingsFile = updaterFolder / "config.json";
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it counts as no settings file,
    // and the built-in address is used.
    if (!std::filesystem::is_regular_file(settingsFile, error)) {
        return updateEndpoints.documentUrl;
    }
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives an empty text, which is not JSON, so the built-in address
    // is used. A link that holds an object or array comes back discarded and fails the string
    // test.
    const auto link = TopLevelJsonMember::read(text.str(), "updateInfoLink");
    if (link.outcome == TopLevelJsonMember::Outcome::found && link.value.is_string() &&
        isWebAddress(link.value.get<std::string>())) {
        return link.value.get<std::string>();
    }
    return updateEndpoints.documentUrl;
}

// Why a document names no build, for the log line.
std::string unusable(TopLevelJsonMember::Outcome outcome) {
    switch (outcome) {
    case TopLevelJsonMember::Outcome::notJson:
        return "not JSON";
    case TopLevelJsonMember::Outcome::tooDeep:
        return fmt::format("nested deeper than {} levels", TopLevelJsonMember::kMaxDepth);
    case TopLevelJsonMember::Outcome::notAnObject:
        return "not a JSON object";
    case TopLevelJsonMember::Outcome::missing:
        return "no \"buildNumber\"";
    // The member exists but its value cannot be used, which the message after the switch explains.
    case TopLevelJsonMember::Outcome::found:
        break;
    }
    return "\"buildNumber\" is no number within the signed 32-bit range";
}

// A finite number (or boolean) within the signed 32-bit range, cut toward zero; otherwise why there is none.
std::variant<std::int32_t, std::string> publishedBuildNumber(const std::string& body) {
    const auto member = TopLevelJsonMember::read(body, "buildNumber");
    const auto& found = member.value;
    if (member.outcome != TopLevelJsonMember::Outcome::found || !(found.is_number() || found.is_boolean())) {
        return unusable(member.outcome);
    }
    // A double holds each 32-bit integer exactly, so the range can be checked before the cast;
    // casting a number outside the range would be undefined.
    const double number = found.is_boolean() ? (found.get<bool>() ? 1.0 : 0.0) : found.get<double>();
    // The upper bound is 2147483648, exclusive, and is added up in double because the sum would
    // overflow an int32. So 2147483647.9 passes and is cut to 2147483647, while -2147483648.5 is
    // refused.
    if (!std::isfinite(number) || number < std::numeric_limits<std::int32_t>::min() ||
        number >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0) {
        return unusable(member.outcome);
    }
    return static_cast<std::int32_t>(std::trunc(number));
}

} // namespace

bool isUpdateAvailable(const std::filesystem::path& updaterFolder) {
    if (!util::InternetCheck(updateEndpoints.probeHost, updateEndpoints.probeTrustFile)) {
        return false;
    }
    const HttpClient::Response response = HttpClient().get(documentUrl(updaterFolder), kDocumentTimeout);
    logger::log(Level::debug, kUpdateCheckLogCategory, "{}", response.status);
    // Cut at the size cap, timed out or refused: the status line alone would not say which.
    if (response.status == 0) {
        logger::log(Level::warn, kUpdateCheckLogCategory, "No update: {}", response.error);
        return false;
    }
    // Other statuses leave no trace but the debug line above.
    if (response.status != 200) {
        return false;
    }
    const auto published = publishedBuildNumber(response.body);
    if (const auto* why = std::get_if<std::string>(&published)) {
        logger::log(Level::warn, kUpdateCheckLogCategory, "Invalid data received: {}.", *why);
        return false;
    }
    const std::int32_t buildNumber = std::get<std::int32_t>(published);
    // Strictly greater: for a running build 10, a published 11 is an update, 10 and 9 are not.
    if (buildNumber > version::buildNumber) {
        logger::log(Level::info, kUpdateCheckLogCategory, "Update available: {} > {}", buildNumber,
                    version::buildNumber);
        return true;
    }
    logger::log(Level::info, kUpdateCheckLogCategory, "Version up-to-date: {} = {}", buildNumber, version::buildNumber);
    return false;
}

} // namespace korvid
