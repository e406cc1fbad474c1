#include "simhost/PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace simhost {

namespace {

template <typename Function> Function resolve(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("the plug-in lacks the entry point ") + name);
    }
    return reinterpret_cast<Function>(symbol);
}

} // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& file) {
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    }
    start = resolve<StartFunction>(handle, "XPluginStart");
    enable = resolve<EnableFunction>(handle, "XPluginEnable");
    disable = resolve<VoidFunction>(handle, "XPluginDisable");
    stop = resolve<VoidFunction>(handle, "XPluginStop");
    receiveMessage = resolve<MessageFunction>(handle, "XPluginReceiveMessage");
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

} // namespace simhost
