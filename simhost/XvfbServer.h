#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace simhost {

// A private X server, started when the environment names no display, so a newcomer's machine
// needs nothing running beforehand. Stopped again by the destructor.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return displayName; }

    // Makes sure DISPLAY names a server: the existing one, else a private Xvfb. Holders of the
    // returned pointer keep the private server alive (null when the display was already there).
    static std::shared_ptr<XvfbServer> ensureDisplay();

private:
    pid_t pid = -1;
    pid_t ownerProcess = -1;  // a forked child must not stop its parent's server
    std::string displayName;
};

} // namespace simhost
