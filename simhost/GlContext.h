#pragma once

#include <memory>

struct _XDisplay;

namespace simhost {

class XvfbServer;

struct GlVersion {
    int major = 4;
    int minor = 6;
};

// A real OpenGL compatibility context (Mesa llvmpipe under X), 4.6 unless an older one is asked
// for, current on the calling thread. One per process, as in the simulator.
class GlContext {
public:
    static std::unique_ptr<GlContext> create(const GlVersion& version = {});
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    _XDisplay* display() const { return xDisplay; }

private:
    GlContext() = default;

    std::shared_ptr<XvfbServer> server; // outlives the connection to it
    _XDisplay* xDisplay = nullptr;
    void* context = nullptr;
    unsigned long pbuffer = 0;
};

} // namespace simhost
