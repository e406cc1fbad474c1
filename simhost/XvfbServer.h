#pragma once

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

    // Makes sure DISPLAY names a server: the existing one, else a private Xvfb that lives as long
    // as the process.
    static void ensureDisplay();

private:
    pid_t pid = -1;
    std::string displayName;
};

} // namespace simhost
