/*
 * Implements PluginLibrary's system part with the dlopen family.
 */
#include "simhost/PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace simhost {

void* PluginLibrary::open(const std::filesystem::path& file) {
    // RTLD_NOW reports unresolved symbols here, not at a later call; RTLD_LOCAL keeps the
    // plug-in's symbols from libraries loaded afterwards.
    void* opened = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    }
    return opened;
}

void* PluginLibrary::symbol(void* handle, const char* name) {
    return dlsym(handle, name);
}

void PluginLibrary::close(void* handle) {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

} // namespace simhost
