#include "simhost/SimRoot.h"

#include "simhost/PathText.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace simhost {

namespace {

// Debian's fonts-roboto-unhinted, on the build machine (wine's Z: drive for the Windows build).
const fs::path kRobotoFont = SIMHOST_UI_FONT;

bool isInside(const fs::path& child, const fs::path& parent) {
    auto relative = fs::weakly_canonical(child).lexically_relative(fs::weakly_canonical(parent));
    return !relative.empty() && *relative.begin() != "..";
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
    fs::path pluginFolder = fs::absolute(binary).parent_path().parent_path();
    fs::path target = pluginsFolder / pluginFolder.filename();
    fs::copy(pluginFolder, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return target / binary.parent_path().filename() / binary.filename();
}

fs::path SimRoot::aircraftPath(const fs::path& root, const std::string& aircraftFile) {
    const fs::path file = pathFromUtf8(aircraftFile);
    return root / "Aircraft" / "Laminar Research" / file.stem() / file;
}

} // namespace simhost
