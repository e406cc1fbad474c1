/*
 * Reads a scenario, a text with one step a line, and carries it out on a Host. Parsing only cuts
 * lines into a verb and an argument; an unknown verb or a wrong word count shows up when the step
 * runs. runStep looks the verb up in the table from stepKinds and calls its action. Errors travel
 * as text, with an empty string for success, and run stops at the first one and puts the line
 * number before it.
 */
#include "simhost/Scenario.h"

#include "simhost/Host.h"
#include "simhost/PathText.h"
#include "simhost/SystemSteps.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace simhost {

namespace {

std::string trim(const std::string& text) {
    // The carriage return is included so that lines ending in CR LF parse like the others.
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> list;
    for (std::string word; stream >> word;) {
        list.push_back(word);
    }
    return list;
}

int number(const std::string& text) {
    std::size_t used = 0;
    // Base 0 takes the prefix into account: "27" and "0x1b" are both 27, and "010" is octal 8.
    // Text without digits or out of range makes stoi throw, which runStep turns into the step's
    // error.
    int value = std::stoi(text, &used, 0);
    // stoi stops at the first character it cannot use, so without this check "12px" would pass as
    // 12.
    if (used != text.size()) {
        throw std::invalid_argument("not a number: " + text);
    }
    return value;
}

// A key is one character, or its code as a number ("13", "0x1b").
char keyCode(const std::string& text) {
    // A single digit counts as the character: "5" is the key '5', while code 5 has to be written
    // "0x5".
    return text.size() == 1 ? text[0] : static_cast<char>(number(text));
}

char defaultVirtualKey(char key) {
    // Letters map to their capitals, 'a' to 'A'; other characters stay as they are.
    return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
}

XPLMMouseStatus mouseStatus(const std::string& text) {
    static const std::map<std::string, XPLMMouseStatus> statuses = {
        {"down", xplm_MouseDown}, {"drag", xplm_MouseDrag}, {"up", xplm_MouseUp}};
    auto it = statuses.find(text);
    if (it == statuses.end()) {
        throw std::invalid_argument("takes down, drag or up (mouse also move)");
    }
    return it->second;
}

bool onOff(const std::string& text) {
    if (text != "on" && text != "off") {
        throw std::invalid_argument("takes on or off");
    }
    return text == "on";
}

using StepAction = std::function<std::string(Host&, const std::vector<std::string>&, const std::string&)>;

// The word limits are inclusive. The action gets the argument both split into words and as
// written, and returns an empty string or an error text.
struct StepKind {
    std::size_t minWords;
    std::size_t maxWords;
    StepAction action;
};

const std::map<std::string, StepKind>& stepKinds() {
    // Built on the first call and kept. Steps that allow up to 99 words use the unsplit rest,
    // because names and paths may contain blanks.
    static const std::map<std::string, StepKind> kinds = {
        {"frames", {1, 1, [](Host& host, const auto& args, const auto&) {
             host.runFrames(number(args[0]));
             return std::string();
         }}},
        {"menu", {1, 99, [](Host& host, const auto&, const std::string& rest) {
             return host.chooseMenu(rest) ? std::string() : "no menu item " + rest;
         }}},
        {"close", {1, 99, [](Host& host, const auto&, const std::string& rest) {
             return host.closeWindow(rest) ? std::string() : "no visible window " + rest;
         }}},
        {"command", {1, 1, [](Host& host, const auto& args, const auto&) {
             return host.runCommand(args[0]) ? std::string() : "no command " + args[0];
         }}},
        {"message", {2, 2, [](Host& host, const auto& args, const auto&) {
             host.sendMessage(number(args[0]), number(args[1]));
             return std::string();
         }}},
        {"aircraft", {1, 1, [](Host& host, const auto& args, const auto&) {
             host.setAircraft(args[0]);
             return std::string();
         }}},
        {"mouse", {3, 3, [](Host& host, const auto& args, const auto&) {
             // A move has no button status, so it is handled before mouseStatus, which would
             // reject the word.
             if (args[0] == "move") {
                 host.moveMouse(number(args[1]), number(args[2]));
             } else {
                 host.mouse(mouseStatus(args[0]), number(args[1]), number(args[2]));
             }
             return std::string();
         }}},
        {"click", {2, 2, [](Host& host, const auto& args, const auto&) {
             host.click(number(args[0]), number(args[1]));
             return std::string();
         }}},
        {"rmouse", {3, 3, [](Host& host, const auto& args, const auto&) {
             host.rightMouse(mouseStatus(args[0]), number(args[1]), number(args[2]));
             return std::string();
         }}},
        {"rclick", {2, 2, [](Host& host, const auto& args, const auto&) {
             host.rightClick(number(args[0]), number(args[1]));
             return std::string();
         }}},
        {"wheel", {3, 3, [](Host& host, const auto& args, const auto&) {
             host.wheel(number(args[0]), number(args[1]), number(args[2]));
             return std::string();
         }}},
        {"key", {1, 3, [](Host& host, const auto& args, const auto&) {
             char key = keyCode(args[0]);
             // The optional third word overrides the virtual key derived from the character.
             char virtualKey = args.size() > 2 ? static_cast<char>(number(args[2])) : defaultVirtualKey(key);
             // With flags given, one event is sent with exactly those flags. Without them the step
             // is a full press: "key a" sends down and then up, both with the virtual key 'A'.
             if (args.size() > 1) {
                 host.key(key, number(args[1]), virtualKey);
             } else {
                 host.key(key, xplm_DownFlag, virtualKey);
                 host.key(key, xplm_UpFlag, virtualKey);
             }
             return std::string();
         }}},
        {"resize", {2, 2, [](Host& host, const auto& args, const auto&) {
             host.resize(number(args[0]), number(args[1]));
             return std::string();
         }}},
        {"set", {2, 2, [](Host& host, const auto& args, const auto&) {
             return host.datarefs.setFromText(args[0], args[1]) ? std::string() : "cannot set dataref " + args[0];
         }}},
        // The file is the rest of the line, so its path may hold blanks.
        {"screenshot", {1, 99, [](Host& host, const auto&, const std::string& rest) {
             return host.screenshot(pathFromUtf8(rest)) ? std::string() : "cannot write screenshot " + rest;
         }}},
        {"report", {1, 99, [](Host& host, const auto&, const std::string& rest) {
             std::ofstream out(pathFromUtf8(rest));
             out << host.report().dump(2) << '\n';
             // A file that did not open leaves the stream failed, so this check after writing
             // catches that too.
             return out ? std::string() : "cannot write report " + rest;
         }}},
        {"refuse-windows", {1, 1, [](Host& host, const auto& args, const auto&) {
             host.setRefuseWindows(onOff(args[0]));
             return std::string();
         }}},
        {"disable", {0, 0, [](Host& host, const auto&, const auto&) {
             host.disablePlugins();
             return std::string();
         }}},
        {"fault", {1, 2, [](Host& host, const auto& args, const auto&) {
             if (args[0] != "plugin" && args[0] != "host") {
                 throw std::invalid_argument("takes plugin or host");
             }
             if (args.size() > 1 && args[1] != "overflow") {
                 throw std::invalid_argument("takes overflow as its kind");
             }
             // The check above lets only "overflow" through as a second word, so the number of
             // words is enough to choose the kind.
             const FaultKind kind = args.size() > 1 ? FaultKind::stackOverflow : FaultKind::accessViolation;
             return RaiseFault(host, args[0] == "plugin", kind);
         }}},
        {"clipboard", {1, 99, [](Host&, const auto&, const std::string& rest) {
             return PutOnClipboard(rest);
         }}},
        {"enable", {0, 0, [](Host& host, const auto&, const auto&) {
             return host.enablePlugins() ? std::string() : std::string("a plug-in failed to enable");
         }}},
    };
    return kinds;
}

} // namespace

Scenario Scenario::load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        // An unreadable file throws, unlike a failing step, whose error is returned.
        throw std::runtime_error("cannot read scenario " + utf8FromPath(file));
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

Scenario Scenario::parse(const std::string& text) {
    Scenario scenario;
    std::istringstream stream(text);
    int lineNumber = 0;
    for (std::string line; std::getline(stream, line);) {
        // Counts blank and comment lines too, so reported numbers match the file.
        ++lineNumber;
        // A '#' starts a comment anywhere in the line, even inside an argument. "menu A > B #
        // open" becomes the verb "menu" with the argument "A > B".
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        auto space = line.find(' ');
        // A verb standing alone gets an empty argument, which splits into no words and so suits
        // steps that take none.
        Step step{lineNumber, line.substr(0, space), space == std::string::npos ? "" : trim(line.substr(space))};
        scenario.steps.push_back(step);
    }
    return scenario;
}

std::string Scenario::runStep(Host& host, const Step& step) const {
    auto kind = stepKinds().find(step.verb);
    if (kind == stepKinds().end()) {
        return "unknown step " + step.verb;
    }
    auto args = words(step.argument);
    // Checked before the action runs, because the actions index args without looking at its size.
    if (args.size() < kind->second.minWords || args.size() > kind->second.maxWords) {
        return "wrong number of arguments for " + step.verb;
    }
    try {
        return kind->second.action(host, args, step.argument);
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string Scenario::run(Host& host) const {
    for (const auto& step : steps) {
        host.setScenarioLine(step.line);
        std::string error = runStep(host, step);
        // Lines count from 1, so 0 means no step is running. It is reset before the error is
        // looked at, so a failed step does not leave its line set.
        host.setScenarioLine(0);
        if (!error.empty()) {
            return "line " + std::to_string(step.line) + ": " + error;
        }
    }
    return {};
}

} // namespace simhost
