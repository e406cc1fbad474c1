#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace updater::test {

// A loopback HTTP server that answers every request with the same bytes (a status line, headers
// and the start of a body) and then resets the connection, as a server that crashes mid-answer
// does. What it sent has reached the client's side before the reset, so the client reads it first.
class ResettingServer {
public:
    explicit ResettingServer(std::string answer);
    ~ResettingServer();
    ResettingServer(const ResettingServer&) = delete;
    ResettingServer& operator=(const ResettingServer&) = delete;

    std::string url(const std::string& path) const;

private:
    void serve();
    void answerAndReset(int connection) const;

    std::string answer;
    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

} // namespace updater::test
