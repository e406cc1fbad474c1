#include "foundation/Utilities.h"

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"

#include <chrono>

namespace util {

namespace {

constexpr const char* kApiCheckPath = "/api/dev/apicheck";
constexpr std::chrono::milliseconds kProbeTimeout{3000};

} // namespace

bool InternetCheck(const std::string& host, const std::filesystem::path& caFile) {
    HttpClient::Response response = HttpClient(caFile).get(host + kApiCheckPath, kProbeTimeout);
    logger::log(logger::Level::debug, "util", "icheck {}", response.status);
    return response.status == 200;
}

} // namespace util
