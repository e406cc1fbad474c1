#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace updater {

// Keeps every other updater out of one plug-in folder while this one works on it: an advisory
// lock (flock) on a file in the plug-in folder on Linux, that file held open without sharing on
// Windows. The plug-in folder is the one an install must be able to write anyway (its staging
// folder and the version file go there), so the lock needs nothing more of the user. The system
// lets go of it when the process ends, however it ends, so a lock left by an updater that died
// never blocks the next.
class FolderLock {
public:
    // In the plug-in folder; no package writes it, as its name holds "updater".
    static constexpr const char* fileName = ".updater.lock";
    static constexpr const char* heldElsewhere =
        "Another Korvid updater is already working on this folder. Let it finish, or close it, then press Retry.";

    explicit FolderLock(const std::filesystem::path& pluginFolder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock unless it is held already, never waiting; the sentence to show when it
    // cannot be had, heldElsewhere when another updater has it.
    std::optional<std::string> take();
    bool held() const { return isHeld; }

private:
    std::string refusal(const std::string& reason) const;

    std::filesystem::path path;
    bool isHeld = false;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

} // namespace updater
