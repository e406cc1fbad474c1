#pragma once

#include <filesystem>
#include <string>

namespace simhost {

// One plug-in binary opened as the simulator opens it (dlopen, or LoadLibraryW by its UTF-16 path)
// and its five entry points.
class PluginLibrary {
public:
    using StartFunction = int (*)(char*, char*, char*);
    using EnableFunction = int (*)();
    using VoidFunction = void (*)();
    using MessageFunction = void (*)(int, int, void*);

    explicit PluginLibrary(const std::filesystem::path& file);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    StartFunction start = nullptr;
    EnableFunction enable = nullptr;
    VoidFunction disable = nullptr;
    VoidFunction stop = nullptr;
    MessageFunction receiveMessage = nullptr;

private:
    // The system's part: throws std::runtime_error with the system's reason when the file does not load.
    static void* open(const std::filesystem::path& file);
    // Null when the library has no such symbol.
    static void* symbol(void* handle, const char* name);
    static void close(void* handle);

    template <typename Function> Function resolve(const char* name) const;

    void* handle = nullptr;
};

} // namespace simhost
