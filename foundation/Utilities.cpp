/*
 * Small helpers for time stamps, UTF-8 paths, whole-file reads and names. The stamp is built by
 * one allocation-free function that the string version wraps, and path text passes through char8_t
 * so that its encoding does not depend on the system's code page.
 */
#include "foundation/Utilities.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace util {

namespace {

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool ToLocalTime(std::time_t when, std::tm& local) {
#ifdef _WIN32
    // The Windows function takes the result first and returns 0 on success.
    return localtime_s(&local, &when) == 0;
#else
    return localtime_r(&when, &local) != nullptr;
#endif
}

std::size_t WriteLocalTimeStamp(std::time_t when, std::span<char> out) {
    std::tm local{};
    if (!ToLocalTime(when, local)) {
        return 0;
    }
    // A four-digit year gives 19 characters, so `out` needs 20 bytes with the NUL; strftime
    // returns 0 when they do not fit.
    return std::strftime(out.data(), out.size(), "%Y.%m.%d-%H.%M.%S", &local);
}

std::string GetLocalTimeStamp() {
    char stamp[32];
    std::size_t length = WriteLocalTimeStamp(std::time(nullptr), stamp);
    // The buffer is large enough, so 0 means that the conversion failed.
    if (length == 0) {
        throw std::runtime_error("cannot convert the current time to local time");
    }
    return std::string(stamp, length);
}

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// An empty file gives an empty string, not nullopt. Binary mode keeps line ends as they are.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool iequals(const std::string& a, const std::string& b) {
    // With both ends given, texts of different length are unequal: "ABC" matches "abc" but not
    // "abcd".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

std::string GetRootFileStem(const std::filesystem::path& path) {
    std::filesystem::path stem = path.stem();
    // Each round drops one extension, so "A320.v1.2.acf" shrinks to "A320". A name such as
    // ".config" has no extension and stays whole.
    while (stem.has_extension()) {
        stem = stem.stem();
    }
    return Utf8FromPath(stem);
}

} // namespace util
