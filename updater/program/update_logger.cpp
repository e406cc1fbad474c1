/*
 * Writes log lines to the console and, between openFile and closeFile, to a log file as well. log
 * stamps each message using the injected clock, formats it once and sends the same line to both
 * places. When the file fails, it is dropped and the failure goes to the error stream, while the
 * console goes on.
 */
#include "updater/program/update_logger.h"

#include "foundation/NativeFiles.h"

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

// Milliseconds are always written, microseconds only when they are not zero: 120000 gives .120 and
// 120456 gives .120456.
std::string timestamp(const LocalDateTime& time) {
    std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", time.year, time.month, time.day,
                                   time.hour, time.minute, time.second, time.microsecond / 1000);
    if (time.microsecond % 1000 != 0) {
        text += fmt::format("{:03}", time.microsecond % 1000);
    }
    return text;
}

} // namespace

UpdateLogger::UpdateLogger(LocalClock clock, std::FILE* consoleStream, std::FILE* errorStream)
    : clock(std::move(clock)), consoleStream(consoleStream), errorStream(errorStream) {}

// A null stream turns this output off. The flush makes each line visible at once, even when the
// stream is a buffered pipe.
void UpdateLogger::console(std::string_view line) {
    if (consoleStream != nullptr) {
        fmt::print(consoleStream, "{}\n", line);
        std::fflush(consoleStream);
    }
}

void UpdateLogger::error(std::string_view line) {
    if (errorStream != nullptr) {
        fmt::print(errorStream, "korvid_updater: {}\n", line);
        std::fflush(errorStream);
    }
}

void UpdateLogger::log(Level level, std::string_view message) {
    if (static_cast<int>(level) < static_cast<int>(Level::info)) {
        return;
    }
    const std::string line = formatLine(level, clock(), message);
    console(line);
    if (!file) {
        return;
    }
    try {
        file->write(line + "\n");
    } catch (const std::system_error& failure) {
        // Dropped before the report, so later messages skip the file and the failure is told once.
        file.reset();
        error(fmt::format("The update log is no longer written: {}", printable(failure.what())));
    }
}

void UpdateLogger::openFile(const std::filesystem::path& path) {
    // The previous log is closed first, so if the new one is refused, no file is open and logging
    // goes on at the console.
    closeFile();
    std::error_code error;
    const auto kind = native_files::kindAt(path, error);
    if (kind == native_files::Kind::link) {
        throw std::runtime_error(
            fmt::format("{} is a link, which the updater never writes through", printable(path.string())));
    }
    // Removed rather than truncated, so a second name of the file elsewhere keeps its content.
    if (kind == native_files::Kind::file) {
        std::filesystem::remove(path, error);
    }
    file.emplace(path);
}

void UpdateLogger::closeFile() {
    // Does nothing without an open file, so it may be called repeatedly. A failure to close is
    // reported, not thrown, and the file is let go either way.
    if (file) {
        try {
            file->close();
        } catch (const std::system_error& failure) {
            error(fmt::format("The update log is incomplete: {}", printable(failure.what())));
        }
        file.reset();
    }
}

std::string UpdateLogger::formatLine(Level level, const LocalDateTime& time, std::string_view message) {
    // The message is an argument, not part of the format, so braces in it stay plain text.
    return fmt::format("{} {} {} [caller info not available] {}", levelMark(level), levelName(level), timestamp(time),
                       message);
}

std::string UpdateLogger::logFileName(const LocalDateTime& time) {
    return fmt::format("{}{}{}-{}{}{}-update-log.txt", time.year, time.month, time.day, time.hour, time.minute,
                       time.second);
}

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters whole. A newline becomes
        // the four characters \x0a.
        if (byte < 0x20 || byte == 0x7f) {
            result += fmt::format("\\x{:02x}", byte);
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace updater
