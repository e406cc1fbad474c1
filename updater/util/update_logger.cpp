/*
 * Formats log messages into single lines and sends each to an optional console stream and an
 * optional file. log drops levels below info, stamps the line once with the injected clock and
 * passes the same text to both outputs, flushing after each. Messages are written as given, so
 * callers run text from outside, such as file names, through printable first.
 */
#include "updater/util/update_logger.h"

#include <fmt/format.h>

#include <stdexcept>

namespace updater {
namespace {

std::string_view levelMark(UpdateLogger::Level level) {
    return level == UpdateLogger::Level::severe ? "\u203C\uFE0F" : "\U0001F47B";
}

std::string_view levelName(UpdateLogger::Level level) {
    return level == UpdateLogger::Level::severe ? "SEVERE" : "INFO";
}

// Prints milliseconds, and the microseconds behind them only when they are not zero: 123000 ends
// in ".123", 123456 in ".123456" and 5 in ".000005".
std::string timestamp(const LocalDateTime& time) {
    std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", time.year, time.month,
                                   time.day, time.hour, time.minute, time.second,
                                   time.microsecond / 1000);
    if (time.microsecond % 1000 != 0) {
        text += fmt::format("{:03}", time.microsecond % 1000);
    }
    return text;
}

} // namespace

UpdateLogger::UpdateLogger(LocalClock clock, std::FILE* consoleStream)
    : clock(std::move(clock)), consoleStream(consoleStream) {}

void UpdateLogger::console(std::string_view line) {
    if (consoleStream != nullptr) {
        fmt::print(consoleStream, "{}\n", line);
        std::fflush(consoleStream);
    }
}

void UpdateLogger::log(Level level, std::string_view message) {
    if (static_cast<int>(level) < static_cast<int>(Level::info)) {
        return;
    }
    const std::string line = formatLine(level, clock(), message);
    console(line);
    if (file.is_open()) {
        file << line << '\n';
        // Flushed per line, so the lines so far have left the process even if it is killed next.
        file.flush();
    }
}

void UpdateLogger::openFile(const std::filesystem::path& path) {
    // Opening a stream that is already open fails, so the former log is closed first. An existing
    // file at the path is emptied.
    closeFile();
    file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error(fmt::format("Cannot open the update log {}", path.string()));
    }
}

void UpdateLogger::closeFile() {
    if (file.is_open()) {
        file.close();
    }
}

std::string UpdateLogger::formatLine(Level level, const LocalDateTime& time, std::string_view message) {
    return fmt::format("{} {} {} [caller info not available] {}", levelMark(level), levelName(level),
                       timestamp(time), message);
}

// The numbers are not padded: 5 January 2024, 07:03:09 gives "202415-739-update-log.txt".
std::string UpdateLogger::logFileName(const LocalDateTime& time) {
    return fmt::format("{}{}{}-{}{}{}-update-log.txt", time.year, time.month, time.day, time.hour,
                       time.minute, time.second);
}

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters. As unsigned values they pass unchanged, which keeps UTF-8 text intact, while
        // a line feed becomes "\x0a" and cannot start a new log line.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            result += fmt::format("\\x{:02x}", byte);
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace updater
