#include "release/site_work_folder.h"

#include "release/scratch_folder.h"
#include "updater/util/plain_path.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvid::release {
fs::path SiteWorkFolder::of(const fs::path& site) {
    const fs::path named = updater::plainPath(site);
    if (!named.has_filename()) {
        throw std::runtime_error("The site folder cannot be the root of a file system: " + site.string());
    }
    return named.parent_path() / ("." + named.filename().string() + ".korvid-release");
}

SiteWorkFolder::SiteWorkFolder(const fs::path& site) : folder(of(site)) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    const auto lock = folder / "lock";
    lockFile = failed ? -1 : ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFile < 0) {
        throw std::runtime_error(fmt::format("Cannot make the release tool's folder {} beside the site folder: {}",
                                             folder.string(), failed ? failed.message() : std::strerror(errno)));
    }
    // An advisory lock ends with the process that holds it, so a killed run never blocks the next.
    if (::flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(lockFile);
        throw std::runtime_error(reason == EWOULDBLOCK
                                     ? fmt::format("Another run of the release tool is publishing into {} (it holds "
                                                   "{}): wait until it ends, then run again",
                                                   site.string(), lock.string())
                                     : fmt::format("Cannot lock {}: {}", lock.string(), std::strerror(reason)));
    }
}

SiteWorkFolder::~SiteWorkFolder() {
    ::close(lockFile);
}

std::vector<fs::path> SiteWorkFolder::removeLeftScratchFolders(const fs::path& site) const {
    std::vector<fs::path> removed;
    const auto sweep = [&removed](const fs::path& in, const std::string& purpose) {
        if (!fs::is_directory(in)) {
            return;
        }
        for (const auto& entry : fs::directory_iterator(in)) {
            if (!entry.is_symlink() && entry.is_directory() && ScratchFolder::isNamedFor(entry.path(), purpose)) {
                fs::remove_all(entry.path());
                removed.push_back(entry.path());
            }
        }
    };
    sweep(folder, kScratchPurpose);
    sweep(site, "korvid-release");
    return removed;
}

} // namespace korvid::release
