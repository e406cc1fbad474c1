#include "updater/package/package_names.h"

#include "updater/files/utf8_path.h"
#include "updater/package/case_folding.h"
#include "updater/package/name_bounds.h"
#include "updater/program/update_logger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace updater::package_names {
namespace {

// The number of UTF-16 units of valid UTF-8 text, which NTFS and exFAT count in a name: one for
// each code point, two for one past U+FFFF (a four-byte sequence).
std::size_t utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xc0) != 0x80;
        units += byte >= 0xf0;
    }
    return units;
}

// What NTFS and exFAT cannot hold in a name besides the separators, which nameProblem refuses.
std::optional<std::string> characterProblem(std::string_view name) {
    constexpr std::string_view reserved = "?*<>\"|";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return fmt::format("its name holds the control character {}, which NTFS and exFAT cannot hold",
                               printable(std::string_view(&c, 1)));
        }
        if (reserved.find(c) != std::string_view::npos) {
            return fmt::format("its name holds the character \"{}\", which NTFS and exFAT cannot hold", c);
        }
    }
    return std::nullopt;
}

bool isWindowsDevice(std::string_view component) {
    // "nul.txt" and "NUL .tar.gz" open the device too: only the part before the first dot counts.
    std::string stem(component.substr(0, component.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) {
        return true;
    }
    // The ports take a digit, or the superscript one, two or three (U+00B9, U+00B2, U+00B3).
    static constexpr std::array<std::string_view, 13> portNumbers = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};
    const std::string_view number = std::string_view(stem).substr(std::min<std::size_t>(stem.size(), 3));
    return (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           std::find(portNumbers.begin(), portNumbers.end(), number) != portNumbers.end();
}

} // namespace

// Matched as a case-insensitive file system compares names: on exFAT "UPDATER/linux/Updater.json"
// is the updater's own settings file.
bool isUpdaterName(std::string_view name) {
    return foldCase(name).find("updater") != std::string::npos;
}

std::vector<std::string_view> components(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> nameProblem(std::string_view name) {
    if (name.empty()) {
        return "it has no name";
    }
    // Checked before anything else: no path can be made of it on Windows.
    if (!isValidUtf8(name)) {
        return "its name is not valid UTF-8";
    }
    if (name.front() == '/') {
        return "it is an absolute path";
    }
    if (name.find('\\') != std::string_view::npos) {
        return "it contains a backslash";
    }
    if (name.find(':') != std::string_view::npos) {
        return "it contains a colon";
    }
    // Counted component by component: a prefix test on strings would let "plugins-evil" pass.
    int depth = 0;
    for (const std::string_view component : components(name)) {
        if (component == "..") {
            if (--depth < 0) {
                return "it leaves the plug-ins folder";
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
    }
    return std::nullopt;
}

std::optional<std::string> partLengthProblem(std::string_view name) {
    for (const std::string_view component : components(name)) {
        if (const std::size_t units = utf16Units(component); units > name_bounds::maxPartUnits) {
            return fmt::format("its name has a part of {} UTF-16 units, more than the {} any file system the updater "
                               "installs to holds",
                               units, name_bounds::maxPartUnits);
        }
    }
    return std::nullopt;
}

std::optional<std::string> windowsNameProblem(std::string_view name) {
    if (auto problem = characterProblem(name)) {
        return problem;
    }
    for (const std::string_view component : components(name)) {
        if (component.empty() || component == "." || component == "..") {
            continue;
        }
        // Windows drops such an ending, so the file would land under another name, or on another entry's.
        if (component.back() == '.' || component.back() == ' ') {
            return "its name has a part that ends in a dot or a blank, which Windows cannot hold";
        }
        if (isWindowsDevice(component)) {
            return fmt::format("its name has the part \"{}\", which Windows reads as a device", printable(component));
        }
    }
    return std::nullopt;
}

std::optional<std::string> recordedNameProblem(std::string_view name) {
    for (const auto& check : {nameProblem, partLengthProblem, windowsNameProblem}) {
        if (auto problem = check(name)) {
            return problem;
        }
    }
    // Written as the plan made it: below the plug-in folder, every part a name of its own.
    for (const std::string_view part : components(name)) {
        if (part.empty() || part == "." || part == "..") {
            return "its name has an empty part, \".\" or \"..\"";
        }
    }
    if (isUpdaterName(name)) {
        return "it names the updater's own files, which no update writes";
    }
    return std::nullopt;
}

} // namespace updater::package_names
