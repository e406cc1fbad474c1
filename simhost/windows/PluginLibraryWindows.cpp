#include "simhost/PluginLibrary.h"

#include "simhost/windows/WideText.h"

#include <stdexcept>

namespace simhost {

void* PluginLibrary::open(const std::filesystem::path& file) {
    // By its full UTF-16 path: no search, and letters outside the ANSI code page survive.
    HMODULE opened = LoadLibraryW(std::filesystem::absolute(file).c_str());
    if (opened == nullptr) {
        throw std::runtime_error("cannot load the plug-in: " + systemErrorText(GetLastError()));
    }
    return opened;
}

void* PluginLibrary::symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void PluginLibrary::close(void* handle) {
    if (handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
}

} // namespace simhost
