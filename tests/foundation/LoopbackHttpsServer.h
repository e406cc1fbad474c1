#pragma once

// The build defines CPPHTTPLIB_OPENSSL_SUPPORT, as the packaged library was built with it.
#include <httplib.h>

#include "TemporaryFolder.h"
#include "fixtures/ListeningThread.h"
#include "fixtures/ServerSocket.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvid::test {

// An HTTPS server on 127.0.0.1 with a certificate made for this run; clients trust it through
// caFile(). Routes are added before start().
class LoopbackHttpsServer {
public:
    LoopbackHttpsServer() {
        std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
                              " -keyout '" +
                              keyFile().string() + "' -out '" + caFile().string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl could not make a test certificate");
        }
        server = std::make_unique<httplib::SSLServer>(caFile().c_str(), keyFile().c_str());
    }
    ~LoopbackHttpsServer() {
        server->stop();
        if (listener.joinable()) {
            listener.join();
        }
    }

    httplib::SSLServer& routes() { return *server; }

    // On a free port, or on one the code under test has built in.
    void start(int fixedPort = 0) {
        port = bindLoopback(*server, fixedPort, "the test HTTPS server");
        listener = listeningThread(*server);
    }

    std::string host() const { return "https://127.0.0.1:" + std::to_string(port); }
    std::filesystem::path caFile() const { return folder.path() / "cert.pem"; }

private:
    std::filesystem::path keyFile() const { return folder.path() / "key.pem"; }

    TemporaryFolder folder;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;
};

} // namespace korvid::test
