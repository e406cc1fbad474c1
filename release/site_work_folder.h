#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvid::release {

// The site folder as the release tool works in it. A run works on the folder's real path and
// locks the folder itself (flock), so runs into one site by any names (a link, "..", a bind
// mount) are runs into one folder, one at a time; the lock ends with the process, so a killed run
// blocks nobody. What a run keeps lies inside the site, on its own file system (so the finished
// files are renamed, not copied, into place, a site that is a mount point of its own too), in a
// hidden folder of a random name no web server is asked for (".korvid-release.<16 hex>"): the
// run's scratch files and the record of its moves. A run that ends removes it; the next run
// settles what a stopped one left. The lock is held from the constructor until the object goes;
// the folders the constructor made for the site go with it when they stayed empty.
class SiteWorkFolder {
public:
    // Makes the site folder when it is missing; throws, leaving nothing, when another run holds
    // the lock or the folder cannot be made or locked.
    explicit SiteWorkFolder(const std::filesystem::path& site);
    ~SiteWorkFolder();
    SiteWorkFolder(const SiteWorkFolder&) = delete;
    SiteWorkFolder& operator=(const SiteWorkFolder&) = delete;

    // The site folder's real path, which every run into it works on.
    const std::filesystem::path& site() const { return realSite; }

    // The work folders stopped runs left in the site, in name order.
    std::vector<std::filesystem::path> leftFolders() const;
    // Where an earlier version of the tool kept its lock, scratch folders and record, beside the
    // site (".SITE.korvid-release", by the name given and by the real one), where there is one.
    std::vector<std::filesystem::path> earlierFolders() const;

    // Where a run records its moves in its work folder, before the first one until the last.
    static std::filesystem::path recordIn(const std::filesystem::path& workFolder) { return workFolder / "run.json"; }
    // The work folders' purpose, in their names.
    static constexpr const char* kPurpose = "korvid-release";

private:
    void lock(const std::filesystem::path& typed);

    std::filesystem::path typedSite;
    std::filesystem::path realSite;
    std::vector<std::filesystem::path> madeFolders;
    int lockFile = -1;
};

} // namespace korvid::release
