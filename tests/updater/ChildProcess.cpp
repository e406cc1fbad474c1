/*
 * Runs a function in a forked copy of the process and carries the string it returns, or the text
 * of its exception, back through a pipe. The constructor forks, and the child leaves by _exit,
 * which skips the test runner's exit handlers. The parent empties the pipe before it reaps the
 * child, and keeps the wait status, since a reaped child cannot be waited for again.
 */
#include "ChildProcess.h"

#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace updater::test {

ChildProcess::ChildProcess(const std::function<std::string()>& body, std::optional<uid_t> user) {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("no pipe for the child process");
    }
    pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        ::close(ends[0]);
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) {
            ::_exit(2);
        }
        std::string result;
        int code = 0;
        try {
            result = body();
        } catch (const std::exception& failure) {
            result = std::string("exception: ") + failure.what();
            code = 3;
        }
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t written = ::write(ends[1], result.data() + done, result.size() - done);
            if (written <= 0) {
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        ::_exit(code);
    }
    ::close(ends[1]);
    readEnd = ends[0];
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid, SIGKILL);
    }
    wait();
}

bool ChildProcess::running() {
    if (status) {
        return false;
    }
    int result = 0;
    if (::waitpid(pid, &result, WNOHANG) == pid) {
        status = result;
        return false;
    }
    return true;
}

void ChildProcess::signal(int number) const {
    ::kill(pid, number);
}

int ChildProcess::wait() {
    // Reading to the end of file comes first: a child whose output fills the pipe blocks in write
    // and would not exit.
    readOutput();
    if (!status) {
        int result = 0;
        ::waitpid(pid, &result, 0);
        status = result;
    }
    return *status;
}

void ChildProcess::readOutput() {
    if (readEnd < 0) {
        return;
    }
    char buffer[4096];
    for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(readEnd);
    readEnd = -1;
}

} // namespace updater::test
