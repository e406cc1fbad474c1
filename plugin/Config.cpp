/*
 * Keeps one setting in two places, the plain flag that other code reads and a JSON copy that goes
 * to disk. Loading moves the value from JSON to the flag and saving moves it back, so a change to
 * the flag reaches the file only through saveToFile.
 */
#include "plugin/Config.h"

#include "foundation/Logger.h"

namespace korvid {

Config::Config() {
    revertToDefaults();
}

void Config::revertToDefaults() {
    usePostWindowCallback = false;
    json = nlohmann::json::object({{kUsePostWindowCallback, usePostWindowCallback}});
}

bool Config::saveToFile(const std::filesystem::path& path) {
    // Only this key is overwritten, so other keys read from the file survive a save.
    json[kUsePostWindowCallback] = usePostWindowCallback;
    return JsonObject::saveToFile(path);
}

bool Config::loadFromFile(const std::filesystem::path& path) {
    const bool loaded = loadMovingDamagedAside(path) == LoadResult::loaded;
    if (loaded) {
        readFlag(path);
    } else {
        logger::log(logger::Level::warn, "config",
                    "config file was not successfully loaded, reverting to default configs.");
        revertToDefaults();
    }
    return loaded;
}

// A file without the flag must not stop enabling: it is never rewritten before the next try.
void Config::readFlag(const std::filesystem::path& path) {
    if (!json.is_object()) {
        logger::log(logger::Level::warn, "config", "config file {} holds no object, reverting to default configs.",
                    path.string());
        // json must be an object again, since saveToFile indexes it by key and nlohmann throws for
        // an array or number.
        revertToDefaults();
        return;
    }
    const auto found = json.find(kUsePostWindowCallback);
    if (found == json.end() || !found->is_boolean()) {
        logger::log(logger::Level::warn, "config", "config file {} has no boolean \"{}\", keeping the default.",
                    path.string(), kUsePostWindowCallback);
        usePostWindowCallback = false;
        return;
    }
    usePostWindowCallback = found->get<bool>();
}

} // namespace korvid
