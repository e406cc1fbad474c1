#include "plugin/GlLoader.h"

#include "foundation/Logger.h"

#include <GL/glew.h>

namespace korvid {

namespace {

struct EntryPoint {
    const char* name;
    void* address;
};

// A driver may hand out addresses for calls its context lacks, so the context's version and
// extensions decide as much as a null address.
bool contextOffersDirectStateAccess() {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 5) || glewGetExtension("GL_ARB_direct_state_access") == GL_TRUE;
}

// Every entry point the plug-in calls beyond OpenGL 3.3: the direct-state-access frame-buffer
// calls of OpenGL 4.5 (or of its extension).
bool hasEntryPointsBeyondGl33() {
    const EntryPoint entryPoints[] = {
        {"glBlitNamedFramebuffer", reinterpret_cast<void*>(glBlitNamedFramebuffer)},
        {"glClearNamedFramebufferfv", reinterpret_cast<void*>(glClearNamedFramebufferfv)},
        {"glGetNamedFramebufferAttachmentParameteriv",
         reinterpret_cast<void*>(glGetNamedFramebufferAttachmentParameteriv)},
    };
    const bool offered = contextOffersDirectStateAccess();
    bool complete = true;
    for (const EntryPoint& entryPoint : entryPoints) {
        if (!offered || entryPoint.address == nullptr) {
            logger::log(logger::Level::error, "plugin", "OpenGL entry point {} is missing (context: OpenGL {})",
                        entryPoint.name, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
            complete = false;
        }
    }
    return complete;
}

} // namespace

bool LoadGlEntryPoints() {
    if (!HasSystemGl()) {
        return false;
    }
    // Core entry points are only found by GLEW when it is told to look for all of them.
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK && hasEntryPointsBeyondGl33();
}

} // namespace korvid
