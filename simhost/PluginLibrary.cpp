/*
 * Loads a plug-in and resolves its entry points during construction, so a finished object has all
 * five set, and they are valid only while it lives.
 */
#include "simhost/PluginLibrary.h"

#include <stdexcept>

namespace simhost {

template <typename Function> Function PluginLibrary::resolve(const char* name) const {
    void* found = symbol(handle, name);
    if (found == nullptr) {
        throw std::runtime_error(std::string("the plug-in lacks the entry point ") + name);
    }
    return reinterpret_cast<Function>(found);
}

PluginLibrary::PluginLibrary(const std::filesystem::path& file) : handle(open(file)) {
    try {
        start = resolve<StartFunction>("XPluginStart");
        enable = resolve<EnableFunction>("XPluginEnable");
        disable = resolve<VoidFunction>("XPluginDisable");
        stop = resolve<VoidFunction>("XPluginStop");
        receiveMessage = resolve<MessageFunction>("XPluginReceiveMessage");
    } catch (...) {
        // The destructor does not run when the constructor throws, so the library is closed here.
        close(handle);
        throw;
    }
}

PluginLibrary::~PluginLibrary() {
    close(handle);
}

} // namespace simhost
