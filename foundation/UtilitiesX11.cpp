#include "foundation/Utilities.h"

#include "foundation/X11ClipboardReader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace util {

namespace {

// A clipboard owner that has not answered by then is taken to have nothing for us.
constexpr std::chrono::milliseconds kClipboardTimeLimit{1000};
constexpr std::size_t kClipboardMaxBytes = 4'000'000;

// Writes all of the text; false when the reader went away.
bool sendAll(int socket, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL: an xclip that exits early must not raise SIGPIPE in the simulator.
        ssize_t n = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string GetClipboard() {
    return X11ClipboardReader(kClipboardTimeLimit, kClipboardMaxBytes).readText();
}

void SetClipboard(const std::string& text) {
    // A socket rather than a pipe, so the write can refuse SIGPIPE.
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
    // xclip stays behind to serve the selection; it must not hold our output open.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "xclip";
    char selectionFlag[] = "-selection";
    char selection[] = "clipboard";
    char* arguments[] = {program, selectionFlag, selection, nullptr};
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned == 0) {
        sendAll(channel[0], text);
    }
    close(channel[0]);
    if (spawned == 0) {
        waitpid(pid, nullptr, 0);
    }
}

} // namespace util
