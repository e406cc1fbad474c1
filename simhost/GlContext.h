#pragma once

#include <memory>

struct _XDisplay;

namespace simhost {

class XvfbServer;

// A real OpenGL 4.6 compatibility context (Mesa llvmpipe under X), current on the calling thread.
// One per process, as in the simulator.
class GlContext {
public:
    static std::unique_ptr<GlContext> create();
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    _XDisplay* display() const { return xDisplay; }

private:
    GlContext() = default;

    std::shared_ptr<XvfbServer> server;  // outlives the connection to it
    _XDisplay* xDisplay = nullptr;
    void* context = nullptr;
    unsigned long pbuffer = 0;
};

} // namespace simhost
