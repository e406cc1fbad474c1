#pragma once

#include "updater/network/http_client.h"

#include <chrono>
#include <deque>
#include <functional>

namespace updater {

// The program's one loop: posted tasks and HTTP transfers. Operations that "return at once and
// deliver later" post their delivery here, so callers always see the same order of events.
class EventLoop {
public:
    explicit EventLoop(HttpClient& http) : http(http) {}

    void post(std::function<void()> task);
    // Runs the queued tasks and moves transfers on, waiting at most maxWait when nothing is queued.
    void runOnce(std::chrono::milliseconds maxWait);
    bool hasWork() const { return !tasks.empty() || transfersRunning; }

    HttpClient& httpClient() { return http; }

private:
    HttpClient& http;
    std::deque<std::function<void()>> tasks;
    bool transfersRunning = false;
};

} // namespace updater
