#pragma once

#include "third_party/CaBundle.h"
#include "updater/network/http_client.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

typedef void CURLM;

namespace updater {

// The largest document (versions, change log) the updater reads; the release tool publishes
// none larger.
inline constexpr std::uint64_t maxDocumentBytesRead = std::uint64_t{4} << 20;

struct HttpSettings {
    // Certificates to trust instead of the system's.
    std::optional<std::filesystem::path> caFile;
    // Where the system's are looked for, after the SSL_CERT_FILE and SSL_CERT_DIR variables.
    std::vector<std::filesystem::path> caBundlePlaces = ca_bundle::wellKnownFiles();
    std::chrono::milliseconds connectTimeout{15000};
    // A document request (versions, change logs) ends after this long in all, redirects
    // included, so a server that trickles bytes cannot keep the window fetching for ever.
    std::chrono::milliseconds documentDeadline{30000};
    // A transfer that receives less than this many bytes a second for lowSpeedTime is abandoned,
    // so a stalled or trickling server ends in an error.
    long lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
    // Enforced while receiving: no answer is held past its cap.
    std::uint64_t maxDocumentBytes = maxDocumentBytesRead;
    std::uint64_t maxPackageBytes = std::uint64_t{1} << 30;
    // An answer that is not 2xx is read this far for its message, then the transfer ends, so an
    // error page or a redirect without end is never held up to the caps above.
    std::uint64_t maxErrorBodyBytes = std::uint64_t{64} << 10;
    int maxRedirects = 5;
};

// libcurl's multi interface, driven by `poll` from the window's one loop.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(HttpSettings settings = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void get(const std::string& url, std::chrono::steady_clock::time_point deadline, GetCallback done) override;
    void download(const std::string& url, Sink sink, ProgressCallback progress, ContinueCheck shouldContinue,
                  DownloadCallback done) override;
    bool poll(std::chrono::milliseconds maxWait) override;

    // The certificates HTTPS transfers trust, or a message saying that none were found, for the log.
    std::string trustDescription() const;

    struct Transfer;

private:
    void start(std::unique_ptr<Transfer> transfer);
    void finish(Transfer& transfer, int curlCode);
    void restart(std::unique_ptr<Transfer> transfer, const std::string& location);
    // failedStatus: the status of an answer that was not successful, 0 for any other failure.
    void complete(std::unique_ptr<Transfer> transfer, std::optional<HttpAnswer> answer, std::string error,
                  long failedStatus = 0);

    HttpSettings settings;
    // Without it, every HTTPS transfer fails before it starts.
    std::optional<ca_bundle::Location> trust;
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> running;
    // Failures found before a transfer starts are delivered from `poll`, like every outcome.
    std::deque<std::function<void()>> ready;
};

} // namespace updater
