#pragma once

// The build defines CPPHTTPLIB_OPENSSL_SUPPORT, as the packaged library was built with it.
#include <httplib.h>

#include "TemporaryFolder.h"
#include "fixtures/FixedPort.h"
#include "fixtures/ListeningThread.h"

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

    void start() { listenOn(server->bind_to_any_port("127.0.0.1")); }

    // On a port the code under test has built in.
    void start(int fixedPort) {
        listenOn(bindFixedPort([&] { return server->bind_to_port("127.0.0.1", fixedPort); }) ? fixedPort : -1);
    }

    std::string host() const { return "https://127.0.0.1:" + std::to_string(port); }
    std::filesystem::path caFile() const { return folder.path() / "cert.pem"; }

  private:
    void listenOn(int boundPort) {
        port = boundPort;
        if (port <= 0) {
            throw std::runtime_error("cannot bind the test server");
        }
        listener = listeningThread(*server);
    }

    std::filesystem::path keyFile() const { return folder.path() / "key.pem"; }

    TemporaryFolder folder;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;
};

} // namespace korvid::test
