#pragma once

// Mounts of a test's own, in a mount namespace of a forked child: nothing the child mounts is seen
// outside it, and everything goes when it ends. Root makes the namespace itself; another user
// makes it inside a user namespace of its own, where the kernel allows that.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace korvid::release::test {

// Why a call failed, for a skipped case's message.
inline std::string failedCall(const std::string& call) {
    return call + ": " + std::strerror(errno);
}

// Enters a mount namespace whose mounts are private to this process and its children; empty,
// or the reason it cannot. Only for a forked child: the namespace is the whole process's.
inline std::string enterOwnMountNamespace() {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            return failedCall("unshare(CLONE_NEWNS)");
        }
    } else {
        const auto user = std::to_string(::getuid());
        const auto group = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return failedCall("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        }
        // The same ids inside, so the files keep their owner.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << user << " " << user << " 1";
        std::ofstream("/proc/self/gid_map") << group << " " << group << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failedCall("making the mounts private");
    }
    return {};
}

inline std::string mountTmpfs(const std::string& at) {
    return ::mount("korvid-release-test", at.c_str(), "tmpfs", 0, "size=64m,mode=0755") == 0
               ? std::string()
               : failedCall("mounting a tmpfs at " + at);
}

inline std::string bindMount(const std::string& folder, const std::string& at) {
    return ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0
               ? std::string()
               : failedCall("binding " + folder + " at " + at);
}

} // namespace korvid::release::test
