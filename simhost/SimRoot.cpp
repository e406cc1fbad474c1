#include "simhost/SimRoot.h"

#include "simhost/PathText.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace simhost {

namespace {

// Debian's fonts-roboto-unhinted, on the build machine (wine's Z: drive for the Windows build).
const fs::path kRobotoFont = SIMHOST_UI_FONT;

bool liesBelow(const fs::path& child, const fs::path& parent) {
    const fs::path relative = child.lexically_relative(parent);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// Either as written or with every link resolved: a folder reached through a link in the root is
// in the root, and so is one the root reaches through a link.
bool isInside(const fs::path& child, const fs::path& parent) {
    return liesBelow(fs::absolute(child).lexically_normal(), fs::absolute(parent).lexically_normal()) ||
           liesBelow(fs::weakly_canonical(child), fs::weakly_canonical(parent));
}

bool isSameFile(const fs::path& one, const fs::path& other) {
    std::error_code error;
    return fs::equivalent(one, other, error);
}

// Replaces whatever file is at `to`, with the permissions of `from` (an updater stays a program).
// Not fs::copy_file: mingw's ignores overwrite_existing.
void copyFileOver(const fs::path& from, const fs::path& to) {
    // A file linked into the root is its own copy; opening it to write would empty it first.
    if (isSameFile(from, to)) {
        return;
    }
    // An earlier merge's copy of a read-only file is read-only too: its owner makes it writable
    // first, as only root may write it as it is.
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(to, error))) {
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, error);
    }
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    // Streaming an empty file's buffer copies nothing, which the stream counts as a failure.
    const bool empty = in && in.peek() == std::ifstream::traits_type::eof();
    if (!in || !(empty || out << in.rdbuf()) || !out.flush()) {
        throw std::runtime_error("cannot copy " + utf8FromPath(from) + " to " + utf8FromPath(to));
    }
    out.close();
    fs::permissions(to, fs::status(from).permissions(), error);
    if (error) {
        throw std::runtime_error("cannot give " + utf8FromPath(to) + " the permissions of " + utf8FromPath(from) +
                                 ": " + error.message());
    }
}

// Merges the folder into `target`: its files replace those of the same name, others stay.
void mergeFolder(const fs::path& folder, const fs::path& target) {
    fs::create_directories(target);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path to = target / entry.path().lexically_relative(folder);
        if (entry.is_directory()) {
            fs::create_directories(to);
        } else {
            copyFileOver(entry.path(), to);
        }
    }
}

} // namespace

void SimRoot::prepare(const fs::path& root) {
    fs::create_directories(root / "Output" / "preferences");
    fs::create_directories(root / "Resources" / "plugins");
    fs::create_directories(root / "Resources" / "fonts");
    fs::path font = root / "Resources" / "fonts" / "Roboto-Regular.ttf";
    if (!fs::exists(font) && fs::exists(kRobotoFont)) {
        fs::copy_file(kRobotoFont, font);
    }
}

fs::path SimRoot::installPlugin(const fs::path& root, const fs::path& binary) {
    if (!fs::is_regular_file(binary)) {
        throw std::runtime_error("no plug-in binary at " + utf8FromPath(binary));
    }
    fs::path pluginsFolder = root / "Resources" / "plugins";
    if (isInside(binary, pluginsFolder)) {
        return binary;
    }
    const fs::path pluginFolder = fs::absolute(binary).parent_path().parent_path();
    const fs::path target = pluginsFolder / pluginFolder.filename();
    const fs::path installed = target / binary.parent_path().filename() / binary.filename();
    // The root's folder links to this one: it is in place already.
    if (isSameFile(pluginFolder, target)) {
        return installed;
    }
    if (isInside(target, pluginFolder)) {
        throw std::runtime_error("cannot merge the plug-in folder " + utf8FromPath(pluginFolder) + " into " +
                                 utf8FromPath(target) + ", which lies inside it");
    }
    mergeFolder(pluginFolder, target);
    return installed;
}

fs::path SimRoot::aircraftPath(const fs::path& root, const std::string& aircraftFile) {
    const fs::path file = pathFromUtf8(aircraftFile);
    return root / "Aircraft" / "Laminar Research" / file.stem() / file;
}

} // namespace simhost
