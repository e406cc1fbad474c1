#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string>

namespace util {

// The product's web service, chosen at build time.
inline constexpr const char* kWebServiceHost = KORVID_WEB_HOST;

// The local time as "YYYY.MM.DD-HH.MM.SS"; names the log files and crash traces.
std::string GetLocalTimeStamp();

// The same stamp for the given time, written into `out` with a closing NUL. Allocates nothing,
// so the crash handler can name its trace with it. Returns the length, 0 when it did not fit.
std::size_t WriteLocalTimeStamp(std::time_t when, std::span<char> out);

// Folds ASCII letters only, so the locale cannot change the answer.
bool iequals(const std::string& a, const std::string& b);

// The file name without any of its extensions: "Cessna_172.acf.kvd.json" gives "Cessna_172".
std::string GetRootFileStem(const std::filesystem::path& path);

// The CLIPBOARD selection as UTF-8 text; empty when there is none or it cannot be read in time.
std::string GetClipboard();

// Hands the text to xclip, which then serves the CLIPBOARD selection.
void SetClipboard(const std::string& text);

// Whether the web service answers its check path with status 200. The CA file, when given,
// replaces the system's trust store.
bool InternetCheck(const std::string& host = kWebServiceHost, const std::filesystem::path& caFile = {});

} // namespace util
