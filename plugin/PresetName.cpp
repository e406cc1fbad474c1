/*
 * Decides whether typed text can serve as a preset's file name, and sorts out the names with a
 * special meaning. The functions keep no state: the caller passes the loaded aircraft's name,
 * empty when none is loaded. A refusal gives the first reason that applies, so the order of the
 * checks decides which text comes back.
 */
#include "plugin/PresetName.h"

#include "foundation/Utilities.h"

#include <fmt/format.h>
#include <utf8.h>

#include <algorithm>

namespace korvid {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Takes an unsigned byte: where char is signed, UTF-8 bytes from 0x80 up would be negative and
// count as below 0x20.
bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

bool isSeparator(char character) {
    return character == '/' || character == '\\' || character == ':';
}

// "Last" and "Default": entries the list fills itself, which no file may take over.
bool namesListFilledEntry(const std::string& name) {
    return util::iequals(name, "Last") || util::iequals(name, "Default");
}

} // namespace

bool isAircraftPresetName(const std::string& name, const std::string& currentAircraftName) {
    // The search is case-sensitive and matches anywhere: "a.acf.json" counts, while "A.ACF" counts
    // only when the loaded aircraft is "a" in either case.
    return name.find(".acf") != std::string::npos || isCurrentAircraftPresetName(name, currentAircraftName);
}

bool isCurrentAircraftPresetName(const std::string& name, const std::string& currentAircraftName) {
    // Without the test for an empty aircraft name, the bare name ".acf" would match while no
    // aircraft is loaded.
    return util::iequals(name, "Aircraft") ||
           (!currentAircraftName.empty() && util::iequals(name, currentAircraftName + ".acf"));
}

bool isReservedPresetName(const std::string& name) {
    return util::iequals(name, "Aircraft") || namesListFilledEntry(name);
}

std::optional<std::string> presetNameRefusal(const std::string& name, const std::string& currentAircraftName) {
    if (name.empty() || name == "." || name == "..") {
        return "not a file name";
    }
    // A hidden file would never be listed again.
    if (name.starts_with('.')) {
        return "starts with a dot";
    }
    // The list's own entry would be taken over by the file at every start; "Aircraft" saves the aircraft's own.
    if (namesListFilledEntry(name)) {
        return "a name the preset list keeps for its own entry";
    }
    // Counts bytes, not characters: 100 two-byte letters just fit, one more byte is refused.
    if (name.size() > kMaxNameBytes) {
        return fmt::format("longer than {} bytes", kMaxNameBytes);
    }
    if (std::any_of(name.begin(), name.end(), isSeparator)) {
        return "contains a path separator";
    }
    if (std::any_of(name.begin(), name.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return "contains a control character";
    }
    if (!utf8::is_valid(name.begin(), name.end())) {
        return "not valid UTF-8";
    }
    if (util::iequals(name, "Aircraft") && currentAircraftName.empty()) {
        return "no aircraft is loaded";
    }
    return std::nullopt;
}

std::string escapedPresetName(const std::string& name) {
    std::string escaped;
    auto position = name.begin();
    while (position != name.end()) {
        auto next = position;
        // On success this moves next past the whole character, which is copied as it is. Otherwise
        // a single byte is escaped and reading resumes at the one after it: the bytes 61 c3 62
        // become a\xc3b.
        const bool validCharacter = utf8::internal::validate_next(next, name.end()) == utf8::internal::UTF8_OK;
        if (validCharacter && !isControl(static_cast<unsigned char>(*position))) {
            escaped.append(position, next);
            position = next;
        } else {
            escaped += fmt::format("\\x{:02x}", static_cast<unsigned char>(*position));
            ++position;
        }
    }
    return escaped;
}

} // namespace korvid
