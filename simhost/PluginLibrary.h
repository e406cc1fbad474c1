#pragma once

#include <filesystem>
#include <string>

namespace simhost {

// One plug-in binary opened with dlopen, as the simulator opens it, and its five entry points.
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
    void* handle = nullptr;
};

} // namespace simhost
