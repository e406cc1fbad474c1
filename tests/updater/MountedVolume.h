#pragma once

#include "TemporaryTree.h"

#include <filesystem>
#include <memory>
#include <string>

namespace updater::test {

// A small file system of another kind mounted over a folder for one test, unmounted with the
// object. Made with the system's tools as root; when that is impossible (no tools, no loop
// device, no right to mount) the maker says why and gives nothing, and the test skips.
class MountedVolume {
public:
    // exFAT, case-insensitive as on Windows PCs and memory cards: an 8 MiB image through a loop
    // device and exfat-fuse (needs exfatprogs and exfat-fuse).
    static std::unique_ptr<MountedVolume> exfat(const std::filesystem::path& at, std::string& problem);
    // A tmpfs with room for only this many files and folders in all.
    static std::unique_ptr<MountedVolume> tmpfsWithInodes(const std::filesystem::path& at, int inodes,
                                                          std::string& problem);
    ~MountedVolume();
    MountedVolume(const MountedVolume&) = delete;
    MountedVolume& operator=(const MountedVolume&) = delete;

    // How many more files and folders it has room for.
    long freeInodes() const;
    // Mounts an exFAT volume afresh: exfat-fuse goes on serving a file read before it was renamed
    // over under another letter case, though the volume holds the new one.
    bool remount() const;

private:
    explicit MountedVolume(std::filesystem::path at) : mountPoint(std::move(at)) {}
    bool mountExfat() const;

    std::filesystem::path mountPoint;
    std::string loopDevice;
    TemporaryFolder imageFolder;
};

} // namespace updater::test
