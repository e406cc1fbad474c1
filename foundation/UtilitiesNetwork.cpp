#include "foundation/Utilities.h"

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"

#include <fmt/format.h>

#include <chrono>

namespace util {

namespace {

constexpr const char* kApiCheckPath = "/api/dev/apicheck";
constexpr std::chrono::milliseconds kProbeTimeout{3000};

} // namespace

bool InternetCheck(const std::string& host, const std::filesystem::path& caFile) {
    const std::string url = host + kApiCheckPath;
    HttpClient::Response response = HttpClient(caFile).get(url, kProbeTimeout);
    logger::log(logger::Level::debug, "util", "icheck {}", response.status);
    if (response.status == 200) {
        return true;
    }
    // Without an answer the status is 0, and only the transfer's error says why. Info, not a warning: being
    // offline is a normal start.
    const std::string why = response.status == 0 ? response.error : fmt::format("status {}", response.status);
    logger::log(logger::Level::info, "util", "Reachability probe {} failed: {}", url, why);
    return false;
}

} // namespace util
