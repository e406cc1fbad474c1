#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace simhost {

class Host;

// A scenario file: one step a line, '#' starts a comment. Running stops at the first step that
// names something the host does not have.
class Scenario {
public:
    static Scenario load(const std::filesystem::path& file);
    static Scenario parse(const std::string& text);

    // Returns an empty text on success, else what went wrong and on which line.
    std::string run(Host& host) const;

private:
    struct Step {
        int line = 0;
        std::string verb;
        std::string argument;  // the rest of the line
    };

    std::string runStep(Host& host, const Step& step) const;

    std::vector<Step> steps;
};

} // namespace simhost
