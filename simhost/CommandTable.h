#pragma once

#include "XPLM.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace simhost {

// Simulator commands. Creating an existing name returns that command. Before-handlers run
// first; one that returns 0 stops the chain, the simulator's own handling included.
class CommandTable {
public:
    struct Handler {
        XPLMCommandCallback_f callback = nullptr;
        int before = 0;
        void* refcon = nullptr;
        XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
    };

    struct Command {
        std::string name;
        std::string description;
        bool builtIn = false;
        std::vector<Handler> handlers;
    };

    // Runs a handler as its owning plug-in; returns the handler's result.
    using Invoker = std::function<int(const Handler&, Command&, XPLMCommandPhase)>;

    CommandTable();

    Command* create(const std::string& name, const std::string& description);
    Command* find(const std::string& name);
    void addHandler(Command* command, const Handler& handler);
    void removeHandler(Command* command, const Handler& handler);
    void run(Command* command, XPLMCommandPhase phase, const Invoker& invoke);

    const std::vector<std::string>& simulatorActions() const { return actions; }
    nlohmann::json describe() const;

private:
    std::map<std::string, std::unique_ptr<Command>> commands;
    std::vector<std::string> actions;
};

} // namespace simhost
