#pragma once

#include "XPLM.h"

#include <nlohmann/json.hpp>

#include <string>

namespace simhost {

// Calls a plug-in made against the rules of the plug-in interface. The simulator may crash or
// misbehave on them; simhost refuses them, says so on the error output and fails the run.
class Violations {
public:
    void record(int step, XPLMPluginID plugin, const std::string& function, const std::string& message);
    bool empty() const { return list.empty(); }
    // {"step", "plugin", "function", "message"} per violation, in order.
    const nlohmann::json& describe() const { return list; }

private:
    nlohmann::json list = nlohmann::json::array();
};

} // namespace simhost
