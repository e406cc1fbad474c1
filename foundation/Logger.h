/*
 * Offers one process-wide log through free functions that forward to a single shared service. A
 * message is checked against the threshold, formatted, then handed to the non-template part, which
 * adds time, category and level and writes the line. Call init with a folder first; until then
 * messages are still formatted but reach no file.
 */
#pragma once

#include "foundation/Singleton.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace logger {

class LogService : public Singleton<LogService> {
public:
    // The values rise with severity: log compares them with the threshold, and levelName uses them
    // as indexes.
    enum class Level : std::int32_t { trace = 0, debug = 1, info = 2, warn = 3, error = 4, critical = 5 };

    static std::string_view levelName(Level level);

    // Opens nothing; the overload with a folder starts the log.
    virtual void init() {}
    void init(const std::filesystem::path& folder, Level threshold);
    virtual void teardown();

    // The format is a runtime text: a mismatch with its arguments raises fmt::format_error.
    template <typename... Args>
    void log(Level level, const char* category, std::string_view format, const Args&... args) {
        // Dropped messages are not formatted, so a faulty format raises its error only once its
        // level passes the threshold.
        if (level < minLevel) {
            return;
        }
        std::time_t now = std::time(nullptr);
        std::string message = fmt::vformat(format, fmt::make_format_args(args...));
        writeLine(level, category, now, message);
    }

    void writeToStream(const std::string& line, std::ostream& out, bool flush);

    // Tells that init ran to its end, not that a file is open.
    bool isInitialized() const { return initialized; }
    Level threshold() const { return minLevel; }
    const std::filesystem::path& currentLogFile() const { return logFilePath; }

    ~LogService();

private:
    friend class Singleton<LogService>;
    LogService() = default;

    void writeLine(Level level, const char* category, std::time_t when, const std::string& message);
    void pruneFolder(const std::filesystem::path& folder);
    void closeFile();

    bool initialized = false;
    Level minLevel = Level::debug;
    std::filesystem::path logFilePath;
    // The open log file, a descriptor the updater started at a hand-over does not get.
    std::unique_ptr<std::streambuf> file;
    // Points into `file` without owning it. It starts without a buffer and is therefore bad until
    // init attaches one.
    std::ostream stream{nullptr};
};

using Level = LogService::Level;

void init(const std::filesystem::path& folder);
void teardown();

inline LogService& instance() {
    return Singleton<LogService>::getInstance();
}

template <typename... Args> void log(Level level, const char* category, std::string_view format, const Args&... args) {
    instance().log(level, category, format, args...);
}

} // namespace logger
