#include "plugin/GlLoader.h"

#include <GL/glew.h>

#include <dlfcn.h>

namespace korvid {

namespace {

void* openSystemGl() {
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    return library != nullptr ? library : dlopen("libGL.so", RTLD_NOW | RTLD_GLOBAL);
}

} // namespace

bool LoadGlEntryPoints() {
    void* library = openSystemGl();
    if (library == nullptr || dlsym(library, "glXGetProcAddressARB") == nullptr) {
        return false;
    }
    // Core entry points are only found by GLEW when it is told to look for all of them.
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

} // namespace korvid
