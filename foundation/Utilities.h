#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace util {

// The product's web service, chosen at build time.
inline constexpr const char* kWebServiceHost = KORVID_WEB_HOST;

// The time as local time, thread-safe on both systems; false when it cannot be converted.
bool ToLocalTime(std::time_t when, std::tm& local);

// The local time as "YYYY.MM.DD-HH.MM.SS"; names the log files and crash traces.
std::string GetLocalTimeStamp();

// The same stamp for the given time, written into `out` with a closing NUL. Allocates nothing,
// so the crash handler can name its trace with it. Returns the length, 0 when it did not fit.
std::size_t WriteLocalTimeStamp(std::time_t when, std::span<char> out);

// Text from the simulator or the user (UTF-8) as a path, and a path back as UTF-8. Every path
// made from such text goes through these: on Windows the narrow path constructor reads the ANSI
// code page, so path(p.string()) is not p there. On Windows text that is not valid UTF-8 raises
// std::filesystem::filesystem_error; on Linux the bytes pass unchanged.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// A whole file's bytes, opened by its path (UTF-16 on Windows), for libraries that would open it by
// a narrow name (ImGui, stb); nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Folds ASCII letters only, so the locale cannot change the answer.
bool iequals(const std::string& a, const std::string& b);

// The file name without any of its extensions: "Cessna_172.acf.kvd.json" gives "Cessna_172".
std::string GetRootFileStem(const std::filesystem::path& path);

// The clipboard's text as UTF-8; empty when there is none or it cannot be read in time. Linux reads
// the CLIPBOARD selection, Windows the Unicode text format.
std::string GetClipboard();

// Hands the text to xclip, which then serves the CLIPBOARD selection (X11 only).
void SetClipboard(const std::string& text);

// Whether the web service answers its check path with status 200; otherwise one log line says why.
// The CA file, when given, replaces the system's trust store.
bool InternetCheck(const std::string& host = kWebServiceHost, const std::filesystem::path& caFile = {});

} // namespace util
