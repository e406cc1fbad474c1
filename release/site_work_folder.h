#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvid::release {

// The release tool's own hidden folder beside a site folder ("site" has ".site.korvid-release"):
// the lock that lets one run at a time publish into the site, the record of the run's moves and
// its scratch folders. It sits beside the site, not in it, so a web server serving the site never
// serves a half-made package; beside it rather than anywhere else, so it is on the site's file
// system in every usual set-up and the finished files are renamed, not copied, into place. The
// lock is held from the constructor until the object goes.
class SiteWorkFolder {
public:
    // Throws, writing nothing, when another run holds the lock or the folder cannot be made.
    explicit SiteWorkFolder(const std::filesystem::path& site);
    ~SiteWorkFolder();
    SiteWorkFolder(const SiteWorkFolder&) = delete;
    SiteWorkFolder& operator=(const SiteWorkFolder&) = delete;

    static std::filesystem::path of(const std::filesystem::path& site);

    const std::filesystem::path& path() const { return folder; }
    // Where a run records its moves before the first one, until the last one is done.
    std::filesystem::path recordFile() const { return folder / "run.json"; }
    // Removes the scratch folders stopped runs left, here and, from older versions of the tool,
    // in the site itself; returns what it removed.
    std::vector<std::filesystem::path> removeLeftScratchFolders(const std::filesystem::path& site) const;

    static constexpr const char* kScratchPurpose = "scratch";

private:
    std::filesystem::path folder;
    int lockFile = -1;
};

} // namespace korvid::release
