#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace updater::test {

// The user id of "nobody", for cases that root would pass for the wrong reason.
inline constexpr uid_t nobody = 65534;

// A forked copy of the test process that runs one case, for cases that kill the updater or drop
// root. What the body returns comes back through a pipe.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<std::string()>& body, std::optional<uid_t> user = std::nullopt);
    // Kills and reaps a child that still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    void signal(int number) const;
    // Waits for the end and returns the wait status.
    int wait();
    // What the body returned; complete once wait has returned.
    const std::string& output() const { return text; }

private:
    void readOutput();

    pid_t pid = -1;
    int readEnd = -1;
    std::optional<int> status;
    std::string text;
};

} // namespace updater::test
