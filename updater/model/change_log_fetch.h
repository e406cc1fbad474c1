#pragma once

#include "updater/network/http_client.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace updater {

// What a package's change-log link gives a load: the error that fails the whole load, or the
// answer, whose text is the change log shown only when it came with status 200 and not as JSON.
struct FetchedChangeLog {
    std::optional<std::string> error;
    std::optional<std::string> text;
    // A successful answer that gave no text, for saying what it was.
    std::optional<HttpAnswer> otherAnswer;
};

// The one fetch of a change log: every load's, and the release tool's check of a new link.
void fetchChangeLog(HttpClient& http, const std::string& link, std::chrono::steady_clock::time_point deadline,
                    std::function<void(FetchedChangeLog)> done);

} // namespace updater
