/*
 * Writes a time-stamped text log, with a fresh file for each start. A start thins out the folder
 * first, then opens the new file, then logs its own greeting through the path that other messages
 * take. The stream's state tells whether a file is attached: without a buffer it is bad and lines
 * are dropped, so logging before a start or after a teardown writes nothing.
 */
#include "foundation/Logger.h"

#include "foundation/NativeFiles.h"
#include "foundation/Utilities.h"

#include <ext/stdio_filebuf.h>

#include <array>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace logger {

namespace {

// Together with the file that init opens after pruning, ten logs remain.
constexpr std::size_t kKeptOlderFiles = 9;

// Indexed by the numeric value of Level, so the order here must match the enum.
constexpr std::array<std::string_view, 6> kLevelNames = {"trace", "debug", "info", "warn", "error", "critical"};

// Cut to whole seconds, so files written within the same second tie; pruneFolder separates them.
std::int64_t lastWriteSeconds(const fs::directory_entry& entry) {
    auto written = fs::last_write_time(entry.path());
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

} // namespace

std::string_view LogService::levelName(Level level) {
    // A negative value becomes a huge index here and so also gets the empty name.
    auto index = static_cast<std::size_t>(level);
    return index < kLevelNames.size() ? kLevelNames[index] : std::string_view{};
}

void LogService::init(const fs::path& folder, Level threshold) {
    // A second call before teardown changes nothing, not even the threshold.
    if (initialized) {
        return;
    }
    minLevel = threshold;
    // A start that fails below names no file, not the one of an earlier start.
    logFilePath.clear();
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
    }
    // Runs before the new file exists, so that file is no candidate for deletion. If it throws,
    // initialized stays false and a later call can try again.
    pruneFolder(folder);

    logFilePath = folder / (util::GetLocalTimeStamp() + "-log.txt");
    // The stream holds only a raw pointer to the buffer, so it must let go of an old one before
    // `file` is replaced.
    closeFile();
    std::error_code error;
    const int descriptor = native_files::openUninherited(logFilePath, error);
    if (descriptor >= 0) {
        // The buffer owns the descriptor and closes it.
        file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(descriptor, std::ios::out);
        stream.rdbuf(file.get());
    }

    if (minLevel <= Level::info) {
        log(Level::info, "logger", "Logger wakes up");
    }
    initialized = true;
}

// Keeps the nine newest visible regular files; equal times are made distinct so that every
// file is counted and the one listed first counts as older.
void LogService::pruneFolder(const fs::path& folder) {
    // Ordered by time, oldest first. Three files of second 100 get the keys 100, 101 and 102 in
    // listing order.
    std::map<std::int64_t, fs::path> byAge;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().native().starts_with('.')) {
            continue;
        }
        auto key = lastWriteSeconds(entry);
        while (byAge.contains(key)) {
            ++key;
        }
        byAge.emplace(key, entry.path());
    }
    while (byAge.size() > kKeptOlderFiles) {
        auto oldest = byAge.begin();
        std::error_code error;
        fs::remove(oldest->second, error);
        // A file that is already gone counts as deleted; any other failure ends the start.
        if (error && error != std::errc::no_such_file_or_directory) {
            throw fs::filesystem_error("cannot delete old log file", oldest->second, error);
        }
        byAge.erase(oldest);
    }
}

void LogService::teardown() {
    // The closing line has to go out while the file is still attached.
    if (minLevel <= Level::info) {
        log(Level::info, "logger", "End of log");
    }
    closeFile();
    initialized = false;
}

void LogService::writeLine(Level level, const char* category, std::time_t when, const std::string& message) {
    std::tm local{};
    util::ToLocalTime(when, local);
    // For example "[14.05.09] [util:info] text".
    std::string line = fmt::format("[{:%H.%M.%S}] [{}:{}] {}", local, category, levelName(level), message);
    writeToStream(line, stream, level > Level::debug);
}

// A stream without a file is bad: lines then go nowhere.
void LogService::closeFile() {
    stream.flush();
    // Detach before the reset below destroys the buffer, or the stream would point at freed
    // memory.
    stream.rdbuf(nullptr);
    file.reset();
}

void LogService::writeToStream(const std::string& line, std::ostream& out, bool flush) {
    // A failed write leaves this state set too, so later lines are dropped until a new buffer is
    // attached, which clears it.
    if (out.bad() || out.fail()) {
        return;
    }
    out << line << '\n';
    out.flush();
    if (flush) {
        out.flush();
    }
}

LogService::~LogService() {
    closeFile();
}

void init(const fs::path& folder) {
    instance().init(folder, Level::debug);
}

void teardown() {
    instance().teardown();
}

} // namespace logger
