#pragma once

#include "TemporaryTree.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace updater::test {

// A throwaway certificate authority and a server certificate for 127.0.0.1 and localhost, made
// with the openssl tool for each test run; nothing secret is kept in the tree.
class TestCertificates {
public:
    TestCertificates();

    std::filesystem::path caFile() const { return folder.path() / "ca.pem"; }
    std::filesystem::path otherCaFile() const { return folder.path() / "other-ca.pem"; }
    std::filesystem::path certificateFile() const { return folder.path() / "server.pem"; }
    std::filesystem::path keyFile() const { return folder.path() / "server.key"; }

private:
    TemporaryFolder folder;
};

struct Reply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    // Sent in chunks, without a Content-Length.
    bool withoutLength = false;
    // Headers first, then this long a silence before the body, to look like a stalled server.
    std::chrono::milliseconds stallBeforeBody{0};
    std::string location;
    // Where in the body the silence falls.
    std::size_t stallAt = 0;
    // Above 0: the body is sent chunked, this many bytes a second.
    int trickleBytesPerSecond = 0;
    // A chunked body without end (bounded only by endlessLimit), for caps.
    bool endless = false;
    // Above 0: the Content-Length sent. With endless, the body is sent as far as it is read; a
    // body shorter than it is cut short, the connection closed after it.
    std::size_t declaredLength = 0;
};

// Where an endless body stops after all, so a test server's loop is bounded.
inline constexpr std::size_t endlessLimit = std::size_t{512} << 20;

// An HTTP or HTTPS server on a free loopback port, serving on its own thread until destroyed.
// Replies can be set at any time; unknown paths answer 404.
class LoopbackServer {
public:
    // Plain HTTP.
    LoopbackServer();
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    // HTTPS with the given certificates.
    explicit LoopbackServer(const TestCertificates& certificates);
#endif
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void reply(const std::string& path, Reply reply);
    int requestCount(const std::string& path) const;
    std::string url(const std::string& path) const;

private:
    void start();
    void answer(const httplib::Request& request, httplib::Response& response);
    void answerSlowly(const Reply& reply, httplib::Response& response);

    std::unique_ptr<httplib::Server> server;
    std::string scheme;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::map<std::string, int> counts;
    // Ends the slow answers' loops when the server goes.
    std::atomic<bool> stopping{false};
};

} // namespace updater::test
