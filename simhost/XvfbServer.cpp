#include "simhost/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace simhost {

XvfbServer::XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    ownerProcess = getpid();
    pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork for Xvfb");
    }
    if (pid == 0) {
        // The server goes with its owner, even when the owner dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        std::string displayFd = std::to_string(fds[1]);
        // Keep the server's chatter out of test output.
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        // The server keeps none of its owner's descriptors but the pipe: a test's connections, say,
        // would stay open in it after the test closed them.
        close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        fcntl(fds[1], F_SETFD, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
               "+extension", "GLX", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    displayName = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid > 0 && getpid() == ownerProcess) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::shared_ptr<XvfbServer> XvfbServer::ensureDisplay() {
    static std::shared_ptr<XvfbServer> privateServer;
    if (privateServer) {
        return privateServer;
    }
    const char* current = std::getenv("DISPLAY");
    if (current != nullptr && *current != '\0') {
        return nullptr;
    }
    privateServer = std::make_shared<XvfbServer>();
    setenv("DISPLAY", privateServer->display().c_str(), 1);
    return privateServer;
}

} // namespace simhost
