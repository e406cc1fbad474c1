#pragma once

#include "third_party/CaBundle.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Blocking HTTP(S) GET over libcurl. Certificates are always verified.
class HttpClient {
public:
    struct Response {
        long status = 0; // 0 when no complete answer arrived
        std::string body;
        std::string error; // empty when the transfer succeeded
    };

    // A CA file, when given, replaces this system's trusted certificates, which are otherwise
    // looked up (and logged) among `caBundlePlaces` after the SSL_CERT_FILE and SSL_CERT_DIR
    // variables, and on Windows are then the system's store. Without any, an HTTPS transfer fails
    // at once with a message that says so. Longer answers are cut off while they arrive and count
    // as failed transfers.
    static constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

    explicit HttpClient(std::filesystem::path caFile = {},
                        const std::vector<std::filesystem::path>& caBundlePlaces = ca_bundle::wellKnownFiles());

    Response get(const std::string& url, std::chrono::milliseconds timeout) const;

private:
    std::optional<ca_bundle::Location> trust;
    std::string missingTrust;
};
