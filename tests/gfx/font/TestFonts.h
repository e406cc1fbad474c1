/*
 * Gives the font tests their font paths and a way to count lines in the program's log.
 */
#pragma once

#include "foundation/Logger.h"
#include "foundation/TemporaryFolder.h"

#include <string>

namespace korvid::test {

inline constexpr const char* robotoPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
inline constexpr const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The log of this test program, written to a folder of its own.
inline std::string logText() {
    static TemporaryFolder folder;
    // A static initialiser runs once, so later calls only read the file again.
    static bool started = [] {
        logger::instance().init(folder.path(), logger::Level::debug);
        return true;
    }();
    (void)started;
    return readFile(logger::instance().currentLogFile());
}

inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Steps on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace korvid::test
