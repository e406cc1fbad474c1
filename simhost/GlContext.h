#pragma once

#include <memory>

namespace simhost {

struct GlVersion {
    int major = 4;
    int minor = 6;
};

// A real OpenGL compatibility context (Mesa llvmpipe: GLX under X, WGL under wine), 4.6 unless an
// older one is asked for, current on the calling thread. One per process, as in the simulator.
class GlContext {
public:
    static std::unique_ptr<GlContext> create(const GlVersion& version = {});
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

private:
    struct System; // the window system's objects behind the context
    explicit GlContext(std::unique_ptr<System> system);

    std::unique_ptr<System> system;
};

} // namespace simhost
