/*
 * Plays a server that dies in mid-answer, one connection at a time on a background thread: accept,
 * read the request's headers, send the fixed answer, wait for its acknowledgement, then reset. The
 * constructor binds and listens before it starts the thread, so url() can be used at once. The
 * destructor sets the stopping flag, joins the thread and only then closes the socket that the
 * thread polls.
 */
#include "ResettingServer.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace updater::test {
namespace {

// Reads until the request's headers end, the client goes, or the deadline passes.
void readRequest(int connection) {
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{connection, POLLIN, 0};
        // Waiting 100 ms at a time brings the loop back to its deadline even when the client stays
        // silent.
        if (::poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

// Until the client's side has acknowledged every byte sent, or the deadline passes.
void waitUntilSent(int connection) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // SIOCOUTQ reports the bytes not yet acknowledged. A reset discards what is still queued, so
    // closing earlier could cost the client part of the answer.
    int unsent = 1;
    while (::ioctl(connection, SIOCOUTQ, &unsent) == 0 && unsent > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

ResettingServer::ResettingServer(std::string answer) : answer(std::move(answer)) {
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, which getsockname writes back here.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 16) != 0 || ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listening >= 0) {
            ::close(listening);
        }
        throw std::runtime_error("cannot bind a loopback port for the resetting server");
    }
    port = ntohs(address.sin_port);
    thread = std::thread([this] { serve(); });
}

ResettingServer::~ResettingServer() {
    stopping = true;
    thread.join();
    ::close(listening);
}

std::string ResettingServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void ResettingServer::serve() {
    while (!stopping) {
        pollfd waiting{listening, POLLIN, 0};
        // The short wait bounds how long the destructor's join takes when no client comes.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            answerAndReset(connection);
        }
    }
}

void ResettingServer::answerAndReset(int connection) const {
    readRequest(connection);
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    waitUntilSent(connection);
    // Closing with a zero linger time resets the connection instead of ending it.
    const linger reset{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(connection);
}

} // namespace updater::test
