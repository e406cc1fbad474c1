#pragma once

#include <chrono>
#include <filesystem>
#include <string>

// Blocking HTTP(S) GET over libcurl. Certificates are always verified.
class HttpClient {
  public:
    struct Response {
        long status = 0; // 0 when no complete answer arrived
        std::string body;
        std::string error; // empty when the transfer succeeded
    };

    // A CA file, when given, replaces the system's trust store.
    explicit HttpClient(std::filesystem::path caFile = {});

    Response get(const std::string& url, std::chrono::milliseconds timeout) const;

  private:
    std::filesystem::path caFile;
};
