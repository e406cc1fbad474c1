/*
 * Finds or makes the site folder, locks it against other runs and lists what stopped runs left in
 * it. The constructor resolves the name to a path, opens and locks that folder, then checks that
 * the path still leads to what was locked. The open descriptor carries the lock, so it stays open
 * until the object goes.
 */
#include "release/site_work_folder.h"

#include "release/scratch_folder.h"
#include "release/synced_files.h"
#include "updater/files/plain_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

// The site as the maintainer named it, and by its real path where that differs.
std::string named(const fs::path& typed, const fs::path& real) {
    return real.empty() || real == typed ? typed.string() : fmt::format("{} ({})", typed.string(), real.string());
}

// Device and inode number together identify a file, so this holds for any two names of one folder
// and fails for a new folder under the old name.
bool isSameFile(int descriptor, const fs::path& path) {
    struct stat opened {};
    struct stat found {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &found) == 0 && opened.st_dev == found.st_dev &&
           opened.st_ino == found.st_ino;
}

} // namespace

SiteWorkFolder::SiteWorkFolder(const fs::path& site) : typedSite(updater::plainPath(site)) {
    try {
        lock(site);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the descriptor and
        // the new folders are dealt with here; -1 means nothing was opened.
        if (lockFile >= 0) {
            ::close(lockFile);
        }
        removeFolders(madeFolders);
        throw;
    }
}

void SiteWorkFolder::lock(const fs::path& typed) {
    // Links and ".." read as the system reads them, so the folder made is the one opened.
    std::error_code failed;
    // The weak form accepts a path whose last parts do not exist yet, as for a site still to be
    // made.
    const fs::path wanted = updater::plainPath(fs::weakly_canonical(fs::absolute(typed), failed));
    if (failed) {
        throw std::runtime_error(
            fmt::format("Cannot find the site folder {}: {}", typedSite.string(), failed.message()));
    }
    makeFolders(wanted, madeFolders);
    // `O_DIRECTORY` makes anything but a folder fail with `ENOTDIR`. `O_CLOEXEC` keeps a program
    // started by this process from inheriting the descriptor and holding the lock on after it.
    lockFile = ::open(wanted.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFile < 0) {
        throw std::runtime_error(
            errno == ENOTDIR
                ? fmt::format("The site folder {} is not a folder", typedSite.string())
                : fmt::format("Cannot open the site folder {}: {}", typedSite.string(), std::strerror(errno)));
    }
    if (::flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error(
            errno == EWOULDBLOCK
                ? fmt::format("Another run of the release tool is publishing into {}: wait "
                              "until it ends, then run again",
                              named(typedSite, wanted))
                : fmt::format("Cannot lock the site folder {}, so a second run could not be kept out ({}): "
                              "publish into a folder on a local disk and upload from there",
                              named(typedSite, wanted), std::strerror(errno)));
    }
    realSite = fs::canonical(wanted, failed);
    // A folder removed or replaced between the open and the lock is no longer the site.
    if (failed || !isSameFile(lockFile, realSite)) {
        throw std::runtime_error(fmt::format("The site folder {} was removed or replaced while the release tool "
                                             "locked it: run again",
                                             typedSite.string()));
    }
}

SiteWorkFolder::~SiteWorkFolder() {
    // Done before the close, so no other run can take the lock while the folders are being
    // removed.
    removeFolders(madeFolders);
    ::close(lockFile);
}

std::vector<fs::path> SiteWorkFolder::leftFolders() const {
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(realSite)) {
        // `is_directory` follows links, so links are ruled out separately.
        if (!entry.is_symlink() && entry.is_directory() && ScratchFolder::isNamedFor(entry.path(), kPurpose)) {
            left.push_back(entry.path());
        }
    }
    std::sort(left.begin(), left.end());
    return left;
}

std::vector<fs::path> SiteWorkFolder::earlierFolders() const {
    std::vector<fs::path> found;
    for (const auto& site : {typedSite, realSite}) {
        // A root such as "/" has no name to build the folder's name from.
        if (!site.has_filename()) {
            continue;
        }
        const auto folder = site.parent_path() / ("." + site.filename().string() + ".korvid-release");
        if (fs::is_directory(fs::symlink_status(folder)) &&
            std::find(found.begin(), found.end(), folder) == found.end()) {
            found.push_back(folder);
        }
    }
    return found;
}

} // namespace korvid::release
