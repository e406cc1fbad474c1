/*
 * Reads and writes a JSON value as a file, with care never to lose the user's earlier data. Saving
 * goes through a writer that is opened, written and committed in that order. Loading sorts its
 * outcome into four results, and only a file that opened but did not parse is renamed out of the
 * way.
 */
#include "plugin/JsonObject.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"

#include <exception>
#include <fstream>
#include <string>
#include <system_error>

namespace {

void createParentFolder(const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    if (parent.empty()) {
        return;
    }
    try {
        // A failure here is only logged; the writer's open then fails and saveToFile reports it.
        if (!std::filesystem::exists(std::filesystem::status(parent))) {
            std::filesystem::create_directories(parent);
        }
    } catch (const std::exception&) {
        logger::log(logger::Level::warn, "json", "exception while trying to create parent_path for {}",
                    util::Utf8FromPath(path));
    }
}

// An earlier damaged copy may be the only one of the user's data left, so it is never replaced.
std::filesystem::path firstFreeDamagedName(const std::filesystem::path& path) {
    auto damaged = path;
    damaged += ".damaged";
    std::error_code error;
    // Starts from the plain path each time, so suffixes don't pile up: with "a.json.damaged" and
    // "a.json.damaged.1" taken, the result is "a.json.damaged.2". symlink_status makes a dangling
    // link count as taken too.
    for (int number = 1; std::filesystem::exists(std::filesystem::symlink_status(damaged, error)); ++number) {
        damaged = path;
        damaged += ".damaged." + std::to_string(number);
    }
    return damaged;
}

} // namespace

void JsonObject::moveAside(const std::filesystem::path& path, const char* why) {
    const auto damaged = firstFreeDamagedName(path);
    std::error_code error;
    std::filesystem::rename(path, damaged, error);
    if (error) {
        logger::log(logger::Level::error, "json", "failed moving {} {} aside as {}: {}", why, util::Utf8FromPath(path),
                    util::Utf8FromPath(damaged), error.message());
        return;
    }
    logger::log(logger::Level::warn, "json", "moved {} {} aside as {}", why, util::Utf8FromPath(path),
                util::Utf8FromPath(damaged));
}

std::string JsonObject::serialise(const nlohmann::json& value) {
    return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool JsonObject::saveToFile(const std::filesystem::path& path) {
    // The text is complete before the disk is touched, so an exception while building it leaves
    // the file as it was.
    const std::string text = serialise(json);
    createParentFolder(path);
    util::AtomicFileWriter writer(path);
    if (writer.open()) {
        logger::log(logger::Level::error, "json", "failed writing to {}, unable to open file",
                    util::Utf8FromPath(path));
        return false;
    }
    std::error_code error = writer.write(text);
    // Commit is reached only after a full write, so a partial text never takes the file's place.
    if (!error) {
        error = writer.commit();
    }
    if (error) {
        logger::log(logger::Level::error, "json", "failed writing to {}, the earlier file is kept: {}",
                    util::Utf8FromPath(path), error.message());
        return false;
    }
    return true;
}

bool JsonObject::loadFromFile(const std::filesystem::path& path) {
    return load(path) == LoadResult::loaded;
}

JsonObject::LoadResult JsonObject::load(const std::filesystem::path& path) {
    const auto status = std::filesystem::status(path);
    // A missing file is an ordinary result and is not logged here, unlike one that exists but
    // can't be opened.
    if (!std::filesystem::exists(status)) {
        return LoadResult::missing;
    }
    // A folder opens as a stream but reads as nothing; it is no damaged file to move aside.
    std::ifstream in(path);
    if (std::filesystem::is_directory(status) || !in.is_open()) {
        logger::log(logger::Level::error, "json", "failed reading from {}, unable to open file",
                    util::Utf8FromPath(path));
        return LoadResult::unreadable;
    }
    // An empty file throws here and counts as damaged. After a failed parse json may no longer
    // hold its earlier value, so callers must reset it, as Config does.
    try {
        in >> json;
    } catch (const std::exception& error) {
        logger::log(logger::Level::error, "json", "exception caught while trying to load {}: {}",
                    util::Utf8FromPath(path), error.what());
        return LoadResult::damaged;
    }
    return LoadResult::loaded;
}

JsonObject::LoadResult JsonObject::loadMovingDamagedAside(const std::filesystem::path& path) {
    const LoadResult result = load(path);
    if (result == LoadResult::damaged) {
        moveAside(path, "unparsable");
    }
    return result;
}
