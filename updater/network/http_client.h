#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A successful answer: a decoded JSON value when the server declared JSON, else the text.
struct HttpAnswer {
    long status = 0;
    std::string contentType;
    std::optional<nlohmann::json> json;
    std::string text;

    // A short, printable text form for messages.
    std::string describe() const;
};

// An answer, or the text of the failure (no answer, a refused link, a status that is not 2xx).
struct HttpOutcome {
    std::optional<HttpAnswer> answer;
    std::string error;
};

// Whether every byte of a download reached its sink, or the text of the failure.
struct DownloadOutcome {
    bool complete = false;
    std::string error;
    // The status of an answer that was not successful; 0 for any other failure.
    long status = 0;
};

// Transfers run on the caller's event loop: requests return at once, and their callbacks run
// from inside `poll`.
class HttpClient {
public:
    using GetCallback = std::function<void(HttpOutcome)>;
    // Bytes received and total bytes, the total -1 when the server gave no size.
    using ProgressCallback = std::function<void(std::int64_t received, std::int64_t total)>;
    // Asked at least once a second while a download runs, data or not; false abandons it.
    using ContinueCheck = std::function<bool()>;
    using DownloadCallback = std::function<void(DownloadOutcome)>;
    // Takes each received piece of a download; false abandons it.
    using Sink = std::function<bool(std::string_view piece)>;

    virtual ~HttpClient() = default;

    // Ends, failed, by the deadline at the latest (besides the client's own limits).
    virtual void get(const std::string& url, std::chrono::steady_clock::time_point deadline, GetCallback done) = 0;
    // The bytes go to the sink as they arrive, so no download is held in memory.
    virtual void download(const std::string& url, Sink sink, ProgressCallback progress, ContinueCheck shouldContinue,
                          DownloadCallback done) = 0;
    // Moves transfers on, waiting at most maxWait for network activity; true while any remain.
    virtual bool poll(std::chrono::milliseconds maxWait) = 0;
};

} // namespace updater
