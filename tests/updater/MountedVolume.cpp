/*
 * Mounts small throwaway filesystems, an exFAT image on a loop device or a tmpfs with few inodes,
 * by running system tools through the shell. The factories need root and return null with the
 * reason in problem when a step fails. The volume object exists before anything is attached or
 * mounted, so its destructor also cleans up after a half-finished setup.
 */
#include "MountedVolume.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>

namespace updater::test {
namespace {

// The command's standard output with its last line break cut, or nothing when it fails.
std::optional<std::string> outputOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>/dev/null").c_str(), "r"), ::pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    // Releasing the pointer first keeps the pipe from being closed twice, while the exit status
    // can still be read. A command that succeeds silently yields an empty string, not nullopt.
    if (::pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

std::unique_ptr<MountedVolume> MountedVolume::exfat(const std::filesystem::path& at, std::string& problem) {
    if (::geteuid() != 0) {
        problem = "mounting an exFAT image needs root";
        return nullptr;
    }
    std::unique_ptr<MountedVolume> volume(new MountedVolume(at));
    const auto image = volume->imageFolder.path() / "volume.img";
    if (!outputOf("truncate -s 8M " + quoted(image) + " && mkfs.exfat " + quoted(image))) {
        problem = "mkfs.exfat (exfatprogs) is missing or failed";
        return nullptr;
    }
    // Prints the name of the free device it picked, such as /dev/loop0.
    const auto device = outputOf("losetup -f --show " + quoted(image));
    if (!device || device->empty()) {
        problem = "no loop device can be attached here";
        return nullptr;
    }
    // Stored before mounting, so a failed mount still gets the device detached by the destructor.
    volume->loopDevice = *device;
    std::filesystem::create_directories(at);
    if (!volume->mountExfat()) {
        problem = "mount.exfat-fuse (exfat-fuse) is missing or cannot mount here";
        return nullptr;
    }
    return volume;
}

bool MountedVolume::mountExfat() const {
    return outputOf("mount.exfat-fuse " + loopDevice + " " + quoted(mountPoint)).has_value();
}

// The image stays attached to its loop device, so files written before are there afterwards. This
// suits volumes from exfat() only, as a tmpfs has no loop device.
bool MountedVolume::remount() const {
    return outputOf("umount " + quoted(mountPoint)) && mountExfat();
}

std::unique_ptr<MountedVolume> MountedVolume::tmpfsWithInodes(const std::filesystem::path& at, int inodes,
                                                              std::string& problem) {
    if (::geteuid() != 0) {
        problem = "mounting a tmpfs needs root";
        return nullptr;
    }
    std::filesystem::create_directories(at);
    std::unique_ptr<MountedVolume> volume(new MountedVolume(at));
    // The inode cap lets a test run out of files while the 16 MiB of space is still largely free.
    if (!outputOf("mount -t tmpfs -o size=16m,nr_inodes=" + std::to_string(inodes) + " korvid-test " + quoted(at))) {
        problem = "a tmpfs cannot be mounted here";
        return nullptr;
    }
    return volume;
}

// A busy mount makes the plain umount fail; the lazy one then detaches it from the tree at once.
// Unmounting comes before the loop device is released, and failures are ignored.
MountedVolume::~MountedVolume() {
    (void)outputOf("umount " + quoted(mountPoint) + " || umount -l " + quoted(mountPoint));
    if (!loopDevice.empty()) {
        (void)outputOf("losetup -d " + loopDevice);
    }
}

// Returns -1 when the query fails, which keeps that apart from 0, a full inode table.
long MountedVolume::freeInodes() const {
    struct statvfs status {};
    return ::statvfs(mountPoint.c_str(), &status) == 0 ? static_cast<long>(status.f_favail) : -1;
}

} // namespace updater::test
