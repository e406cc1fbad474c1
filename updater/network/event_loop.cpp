#include "updater/network/event_loop.h"

namespace updater {

void EventLoop::post(std::function<void()> task) {
    tasks.push_back(std::move(task));
}

void EventLoop::runOnce(std::chrono::milliseconds maxWait) {
    // Tasks posted while these run wait for the next turn, so a task that reposts cannot starve
    // the transfers.
    std::deque<std::function<void()>> current;
    current.swap(tasks);
    for (auto& task : current) {
        task();
    }
    transfersRunning = http.poll(tasks.empty() ? maxWait : std::chrono::milliseconds(0));
}

} // namespace updater
