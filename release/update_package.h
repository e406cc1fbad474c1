#pragma once

#include <filesystem>
#include <string>

namespace korvid::release {

// The update package of a release folder: a ZIP archive whose entries are every file of the
// folder under "Korvid/", the name of the plug-in folder in the plug-ins folder, so the same file
// is what a simmer unpacks into "Resources/plugins/" and what the updater installs. Entries come
// in name order with "version.json" last; their times are fixed, so one folder always makes the
// same bytes.
class UpdatePackage {
public:
    static constexpr const char* kTopFolder = "Korvid";

    // Writes the archive to `archive`, which must not exist yet; throws with libzip's reason, or
    // naming a link, an empty folder or anything else but a file or a folder in `folder`.
    static void write(const std::filesystem::path& folder, const std::filesystem::path& archive);
};

} // namespace korvid::release
