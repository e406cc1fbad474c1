/*
 * Creates the folders of a relative path one component at a time and remembers which of them it
 * created itself. The known tree holds both found and created folders, while made lists just the
 * created ones, and the destructor removes those unless keep or removeMade has emptied the list.
 * The calls object is held by reference and must outlive this one.
 */
#include "updater/install/made_folders.h"

#include "foundation/NativeFiles.h"
#include "updater/files/new_file.h"
#include "updater/files/utf8_path.h"

namespace updater {

MadeFolders::MadeFolders(std::filesystem::path base, std::filesystem::path shownBase, const InstallCalls& calls)
    : base(std::move(base)), shownBase(std::move(shownBase)), calls(calls) {}

MadeFolders::~MadeFolders() {
    removeMade();
}

std::vector<MadeFolders::Removal> MadeFolders::removeMade() {
    std::vector<Removal> removals;
    // A parent is recorded before its children, so going backwards empties a folder before its own
    // turn comes.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        const std::filesystem::path relative = known.pathOf(*folder);
        removals.push_back(Removal{shownBase / relative, calls.removeFolder(base / relative)});
    }
    made.clear();
    return removals;
}

void MadeFolders::make(const std::filesystem::path& relative) {
    std::filesystem::path current = base;
    std::filesystem::path shown = shownBase;
    std::size_t folder = KnownFolders::top;
    for (const auto& component : relative) {
        current /= component;
        shown /= component;
        const std::string name = utf8Text(component);
        // After "a/b", a call for "a/c" finds "a" here and makes no system call for it.
        if (const auto found = known.find(folder, name)) {
            folder = *found;
            continue;
        }
        const auto error = calls.makeFolder(current, false);
        std::error_code kindError;
        // Checked before: anything but a real folder here appeared since, or is a case variant
        // of a file on a case-insensitive file system.
        if (error && (error != std::errc::file_exists ||
                      native_files::kindAt(current, kindError) != native_files::Kind::folder)) {
            throw fileError(error == std::errc::file_exists ? std::make_error_code(std::errc::not_a_directory) : error,
                            "Cannot create the folder", shown);
        }
        folder = known.add(folder, name);
        // A folder that was already there is known but not listed, so it is never removed. If a
        // later component throws, the ones listed so far still go with the object.
        if (!error) {
            made.push_back(folder);
        }
    }
}

} // namespace updater
