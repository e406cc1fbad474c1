/*
 * Keeps a filtered listing of one folder and rereads it only when needed. Each request takes the
 * folder's change time first, and isUpToDate compares it with the time stored by the last
 * successful listing. If they differ, list rebuilds the entries through wanted. Errors end in
 * fail, which empties the listing and marks it stale, so the next request tries again.
 */
#include "ui/FolderListing.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"

#include <chrono>

namespace korvid::ui {

namespace fs = std::filesystem;

namespace {

// Folder times come from a coarse clock: a file added in the same tick as the last listing leaves
// the time unchanged, so a folder changed this recently is read again.
constexpr auto kSettledAfter = std::chrono::seconds(1);

} // namespace

FolderListing::FolderListing(Options options) : options(std::move(options)) {}

// The returned reference is to the one member vector, which a later call may clear or refill;
// callers shouldn't keep it or its entries across calls.
const std::vector<FolderListing::Entry>& FolderListing::entries(const fs::path& folder) {
    std::error_code error;
    if (options.createMissingFolder && !fs::exists(fs::status(folder, error))) {
        fs::create_directories(folder, error);
        if (error) {
            fail(folder, "create", error);
            return listing;
        }
    }
    const fs::file_time_type changed = fs::last_write_time(folder, error);
    if (error == std::errc::no_such_file_or_directory) {
        // A folder nobody made yet holds nothing.
        listing.clear();
        // A missing folder isn't a failure and isn't logged. Marking the listing stale forces a
        // fresh read once the folder appears.
        listed = false;
        return listing;
    }
    if (error) {
        fail(folder, "read", error);
        return listing;
    }
    if (!isUpToDate(folder, changed)) {
        list(folder, changed);
    }
    return listing;
}

bool FolderListing::isUpToDate(const fs::path& folder, fs::file_time_type changed) const {
    // A folder changed 0.4 s ago is reread on each call until its change is more than 1 s old;
    // after that the stored entries serve. Asking for another folder also misses, as only one is
    // remembered.
    return listed && changed == listedChange && folder == listedFolder &&
           fs::file_time_type::clock::now() - changed > kSettledAfter;
}

bool FolderListing::wanted(const fs::directory_entry& entry) const {
    std::error_code error;
    if (!entry.is_regular_file(error)) {
        return false;
    }
    const std::string name = util::Utf8FromPath(entry.path().filename());
    if (options.skipHiddenFiles && name.starts_with('.')) {
        return false;
    }
    // The mark may stand anywhere in the name, not just at its end, and case counts: ".png"
    // accepts "a.png.bak" but not "a.PNG".
    return name.find(options.nameMark) != std::string::npos;
}

void FolderListing::list(const fs::path& folder, fs::file_time_type changed) {
    listing.clear();
    listed = false;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (wanted(*it)) {
            listing.push_back(
                {it->path(), util::Utf8FromPath(it->path().filename()), util::GetRootFileStem(it->path())});
        }
    }
    // An error partway through drops the entries already gathered, so callers never see a partial
    // listing.
    if (error) {
        listing.clear();
        fail(folder, "list", error);
        return;
    }
    listedFolder = folder;
    // This time was read before the listing began, so a change made during it shows as a newer
    // time and leads to another read.
    listedChange = changed;
    listed = true;
    // Only a successful listing rearms the log, so a lasting failure is reported once and a new
    // one after recovery is reported again.
    failureLogged = false;
}

void FolderListing::fail(const fs::path& folder, const std::string& what, const std::error_code& error) {
    listing.clear();
    listed = false;
    if (!failureLogged) {
        logger::log(logger::Level::error, options.logCategory, "Can't {} folder {}: {}", what, folder.string(),
                    error.message());
        failureLogged = true;
    }
}

} // namespace korvid::ui
