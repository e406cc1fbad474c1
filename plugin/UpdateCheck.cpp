#include "plugin/UpdateCheck.h"

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "plugin/UpdateEndpoints.h"
#include "plugin/Version.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace korvid {

namespace {

using logger::Level;

constexpr const char* kUpdateCheckLogCategory = "updater";
constexpr std::chrono::milliseconds kDocumentTimeout{5000};

bool isWebAddress(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// The updater folder's "updateInfoLink", when the file holds a usable one.
std::string documentUrl(const std::filesystem::path& updaterFolder) {
    const auto settingsFile = updaterFolder / "config.json";
    std::error_code error;
    if (!std::filesystem::is_regular_file(settingsFile, error)) {
        return updateEndpoints.documentUrl;
    }
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    const auto settings = nlohmann::json::parse(text.str(), nullptr, false);
    if (settings.is_object()) {
        const auto link = settings.find("updateInfoLink");
        if (link != settings.end() && link->is_string() && isWebAddress(link->get<std::string>())) {
            return link->get<std::string>();
        }
    }
    return updateEndpoints.documentUrl;
}

// A finite number (or boolean) within the signed 32-bit range, cut toward zero.
std::optional<std::int32_t> publishedBuildNumber(const std::string& body) {
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    const auto found = document.find("buildNumber");
    if (found == document.end() || !(found->is_number() || found->is_boolean())) {
        return std::nullopt;
    }
    const double number = found->is_boolean() ? (found->get<bool>() ? 1.0 : 0.0) : found->get<double>();
    if (!std::isfinite(number) || number < std::numeric_limits<std::int32_t>::min() ||
        number >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0) {
        return std::nullopt;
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
    if (response.status != 200) {
        return false;
    }
    const auto published = publishedBuildNumber(response.body);
    if (!published) {
        logger::log(Level::warn, kUpdateCheckLogCategory, "Invalid data received.");
        return false;
    }
    if (*published > version::buildNumber) {
        logger::log(Level::info, kUpdateCheckLogCategory, "Update available: {} > {}", *published,
                    version::buildNumber);
        return true;
    }
    logger::log(Level::info, kUpdateCheckLogCategory, "Version up-to-date: {} = {}", *published, version::buildNumber);
    return false;
}

} // namespace korvid
