#pragma once

#include "updater/files/new_file.h"
#include "updater/program/local_clock.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The program's one logger: every line goes to the console and, during an update attempt, to
// that attempt's log file. Messages are plain text, never format strings, since they carry
// names from the server and from archives.
class UpdateLogger {
public:
    enum class Level { info = 800, severe = 1000 };

    explicit UpdateLogger(LocalClock clock, std::FILE* consoleStream = stdout, std::FILE* errorStream = stderr);

    void log(Level level, std::string_view message);
    void info(std::string_view message) { log(Level::info, message); }
    void severe(std::string_view message) { log(Level::severe, message); }

    // A plain console line that is not part of any update log.
    void console(std::string_view line);
    // A line on standard error, for what the user must hear of even without a log.
    void error(std::string_view line);

    // Replaces a file of the same name, never writing through a link there; throws when it
    // cannot be opened. A file that fails later is dropped, said once on standard error.
    void openFile(const std::filesystem::path& path);
    void closeFile();

    static std::string formatLine(Level level, const LocalDateTime& time, std::string_view message);
    static std::string logFileName(const LocalDateTime& time);

private:
    LocalClock clock;
    std::FILE* consoleStream;
    std::FILE* errorStream;
    std::optional<NewFile> file;
};

// Control characters escaped as \xNN, so a name cannot forge or break log lines.
std::string printable(std::string_view text);

} // namespace updater
