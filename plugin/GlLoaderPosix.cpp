/*
 * Probes for libGL under its runtime name, then its bare name, and accepts it only with the GLX
 * look-up function.
 */
#include "plugin/GlLoader.h"

#include <dlfcn.h>

namespace korvid {

namespace {

void* openSystemGl() {
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    return library != nullptr ? library : dlopen("libGL.so", RTLD_NOW | RTLD_GLOBAL);
}

} // namespace

bool HasSystemGl() {
    void* library = openSystemGl();
    return library != nullptr && dlsym(library, "glXGetProcAddressARB") != nullptr;
}

} // namespace korvid
