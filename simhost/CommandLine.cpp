/*
 * Turns simhost's argument list into a CommandLine. parse walks the list once and looks each
 * argument up in two tables, first the flags that stand alone, then the options that take the next
 * argument as their value; what matches neither can be the scenario path. The table entries write
 * straight into the result, and the small parsers above them check the text. Bad input ends
 * parsing with an exception, so the caller gets either a complete CommandLine or none.
 */
#include "simhost/CommandLine.h"

#include "simhost/PathText.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace simhost {

namespace {

int toInt(const std::string& text) {
    std::size_t used = 0;
    // stoi stops at the first character that is not part of the number, so "12px" gives 12 with
    // used = 2 of 4; comparing the lengths turns that into an error.
    int value = std::stoi(text, &used);
    if (used != text.size()) {
        throw std::invalid_argument("not a whole number: " + text);
    }
    return value;
}

void parseSize(const std::string& text, HostOptions& options) {
    auto cross = text.find('x');
    if (cross == std::string::npos) {
        throw std::invalid_argument("--size takes WIDTHxHEIGHT");
    }
    // "1280x720" splits into 1280 and 720. Only the first x splits, so in "1280x720x2" the rest is
    // "720x2", which toInt rejects.
    options.width = toInt(text.substr(0, cross));
    options.height = toInt(text.substr(cross + 1));
    if (options.width <= 0 || options.height <= 0) {
        throw std::invalid_argument("--size needs a positive width and height");
    }
}

void parseScene(const std::string& text, HostOptions& options) {
    static const std::map<std::string, SceneKind> scenes = {{"test-card", SceneKind::testCard},
                                                            {"landscape", SceneKind::landscape}};
    auto scene = scenes.find(text);
    if (scene == scenes.end()) {
        throw std::invalid_argument("--scene takes test-card or landscape");
    }
    options.scene = scene->second;
}

void parseDesktopOrigin(const std::string& text, HostOptions& options) {
    auto comma = text.find(',');
    if (comma == std::string::npos) {
        throw std::invalid_argument("--desktop-origin takes LEFT,BOTTOM");
    }
    // Either number may be negative: "-1920,0" gives left -1920 and bottom 0.
    options.desktopLeft = toInt(text.substr(0, comma));
    options.desktopBottom = toInt(text.substr(comma + 1));
}

using ValueOption = std::function<void(CommandLine&, const std::string&)>;

// The map is built on the first call and returned by reference. parse calls this twice per lookup
// and compares find with end, which is valid only because both come from the same map. --plugin
// appends and may be repeated; a repeated single-value option keeps the last value.
const std::map<std::string, ValueOption>& valueOptions() {
    static const std::map<std::string, ValueOption> options = {
        {"--plugin", [](CommandLine& line, const std::string& v) { line.plugins.push_back(pathFromUtf8(v)); }},
        {"--root", [](CommandLine& line, const std::string& v) { line.host.root = pathFromUtf8(v); }},
        {"--size", [](CommandLine& line, const std::string& v) { parseSize(v, line.host); }},
        {"--scene", [](CommandLine& line, const std::string& v) { parseScene(v, line.host); }},
        {"--xp-version", [](CommandLine& line, const std::string& v) { line.host.xpVersion = toInt(v); }},
        {"--language", [](CommandLine& line, const std::string& v) { line.host.language = toInt(v); }},
        {"--aircraft", [](CommandLine& line, const std::string& v) { line.host.aircraft = v; }},
        {"--ui-scale",
         [](CommandLine& line, const std::string& v) {
             line.host.uiScale = std::stof(v);
             if (line.host.uiScale <= 0.0f) throw std::invalid_argument("--ui-scale must be positive");
         }},
        {"--desktop-origin", [](CommandLine& line, const std::string& v) { parseDesktopOrigin(v, line.host); }},
        {"--frames", [](CommandLine& line, const std::string& v) { line.frames = toInt(v); }},
        {"--screenshot", [](CommandLine& line, const std::string& v) { line.screenshot = pathFromUtf8(v); }},
        {"--report", [](CommandLine& line, const std::string& v) { line.report = pathFromUtf8(v); }},
    };
    return options;
}

const std::map<std::string, std::function<void(CommandLine&)>>& flagOptions() {
    static const std::map<std::string, std::function<void(CommandLine&)>> flags = {
        {"--no-gl", [](CommandLine& line) { line.host.withGl = false; }},
        {"--reverse-z", [](CommandLine& line) { line.host.reverseZ = true; }},
        {"--refuse-windows", [](CommandLine& line) { line.host.refuseWindows = true; }},
        {"--no-gl-state-checks", [](CommandLine& line) { line.host.glStateChecks = false; }},
        {"--gl-3.3",
         [](CommandLine& line) {
             line.host.glVersion = {3, 3};
         }},
    };
    return flags;
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Whole arguments are matched, so "--size=800x600" is found in neither table and ends as
        // an unexpected argument.
        if (auto flag = flagOptions().find(argument); flag != flagOptions().end()) {
            flag->second(line);
        } else if (auto option = valueOptions().find(argument); option != valueOptions().end()) {
            if (i + 1 == arguments.size()) {
                throw std::invalid_argument(argument + " needs a value");
            }
            // The step past the value happens here, so the loop does not read it as an argument of
            // its own; a value starting with a dash is therefore accepted.
            option->second(line, arguments[++i]);
        } else if (argument.starts_with("--") || !line.scenario.empty()) {
            // Reached by an unknown option or by a second scenario, since one path is the limit.
            throw std::invalid_argument("unexpected argument " + argument);
        } else {
            line.scenario = pathFromUtf8(argument);
        }
    }
    return line;
}

// Written by hand, so a new table entry also needs its text here.
const char* CommandLine::usage() {
    return "usage: simhost [--plugin PATH]... [--root DIR] [--size WxH] [--scene test-card|landscape]\n"
           "               [--xp-version N] [--language N] [--aircraft FILE] [--ui-scale S]\n"
           "               [--desktop-origin LEFT,BOTTOM] [--reverse-z] [--gl-3.3] [--no-gl]\n"
           "               [--frames N] [--refuse-windows] [--no-gl-state-checks]\n"
           "               [--screenshot FILE.png] [--report FILE.json]\n"
           "               [SCENARIO]\n";
}

} // namespace simhost
