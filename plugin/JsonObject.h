#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

// A JSON value kept in a file. No virtual destructor: the objects live by value and are never
// destroyed through a JsonObject pointer.
struct JsonObject {
    nlohmann::json json;

    // True when the file was written; a failure is logged and the earlier file kept.
    virtual bool saveToFile(const std::filesystem::path& path);
    virtual bool loadFromFile(const std::filesystem::path& path);

    // The text written to files: 4 blanks of indentation, keys in byte order, UTF-8 unescaped, no
    // closing newline. Invalid UTF-8 is replaced, so one bad name cannot stop every later save.
    static std::string serialise(const nlohmann::json& value);

    // Moves a file the plug-in cannot use aside as "<name>.damaged" (then ".damaged.1", ...), so
    // defaults written later never replace the user's only copy; logs where it went. `why` says
    // what was wrong ("unparsable", "refused").
    static void moveAside(const std::filesystem::path& path, const char* why);

protected:
    enum class LoadResult { missing, unreadable, damaged, loaded };

    LoadResult load(const std::filesystem::path& path);
    // As load, but a file that cannot be parsed is first moved aside (moveAside).
    LoadResult loadMovingDamagedAside(const std::filesystem::path& path);
};
