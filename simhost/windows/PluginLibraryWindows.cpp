#include "simhost/PluginLibrary.h"

#include "simhost/windows/WideText.h"

#include <stdexcept>

namespace simhost {

namespace {

// The simulator library plug-ins import, loaded from beside the program by its full path before the
// first plug-in, as the simulator has it loaded: a plug-in then binds to this one.
void loadSimulatorLibrary() {
    static const bool loaded = [] {
        std::wstring program(32768, L'\0');
        program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
        const auto library = std::filesystem::path(program).parent_path() / SIMHOST_XPLM_LIBRARY;
        if (LoadLibraryW(library.c_str()) == nullptr) {
            throw std::runtime_error("cannot load the simulator library " + utf8FromUtf16(library.wstring()) + ": " +
                                     systemErrorText(GetLastError()));
        }
        return true;
    }();
    (void)loaded;
}

} // namespace

void* PluginLibrary::open(const std::filesystem::path& file) {
    loadSimulatorLibrary();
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
