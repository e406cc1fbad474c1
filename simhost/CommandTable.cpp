/*
 * Keeps commands by name and runs their handlers in two passes around the simulator's own action.
 * Commands are created once and stay at a fixed address, so the pointers from create and find
 * serve as handles for as long as the table lives. For a built-in command, run records the name as
 * the action taken, which simulatorActions then returns.
 */
#include "simhost/CommandTable.h"

#include <algorithm>

namespace simhost {

namespace {

const char* const kBuiltInCommands[] = {"sim/operation/quit", "sim/operation/screenshot"};

// The owner is left out, as a removal is matched by these three values alone.
bool sameHandler(const CommandTable::Handler& a, const CommandTable::Handler& b) {
    return a.callback == b.callback && a.before == b.before && a.refcon == b.refcon;
}

} // namespace

CommandTable::CommandTable() {
    for (const char* name : kBuiltInCommands) {
        create(name, "")->builtIn = true;
    }
}

CommandTable::Command* CommandTable::create(const std::string& name, const std::string& description) {
    auto& slot = commands[name];
    // commands[name] inserts an empty pointer for a new name; an existing command keeps its first
    // description.
    if (!slot) {
        slot = std::make_unique<Command>();
        slot->name = name;
        slot->description = description;
    }
    return slot.get();
}

CommandTable::Command* CommandTable::find(const std::string& name) {
    auto it = commands.find(name);
    return it == commands.end() ? nullptr : it->second.get();
}

void CommandTable::addHandler(Command* command, const Handler& handler) {
    if (command != nullptr) {
        command->handlers.push_back(handler);
    }
}

void CommandTable::removeHandler(Command* command, const Handler& handler) {
    if (command == nullptr) {
        return;
    }
    auto& handlers = command->handlers;
    auto it = std::find_if(handlers.begin(), handlers.end(),
                           [&](const Handler& candidate) { return sameHandler(candidate, handler); });
    // Removes one match, so a handler added twice has to be removed twice.
    if (it != handlers.end()) {
        handlers.erase(it);
    }
}

void CommandTable::run(Command* command, XPLMCommandPhase phase, const Invoker& invoke) {
    if (command == nullptr) {
        return;
    }
    // A copy, since a handler may unregister itself while it runs.
    const auto handlers = command->handlers;
    for (const auto& handler : handlers) {
        if (handler.before != 0 && invoke(handler, *command, phase) == 0) {
            return;
        }
    }
    // Reached only if no before-handler returned 0. Counting the begin phase alone gives one
    // action per press, however many continue phases follow.
    if (command->builtIn && phase == xplm_CommandBegin) {
        actions.push_back(command->name);
    }
    for (const auto& handler : handlers) {
        if (handler.before == 0 && invoke(handler, *command, phase) == 0) {
            return;
        }
    }
}

nlohmann::json CommandTable::describe() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, command] : commands) {
        if (command->builtIn) {
            continue;
        }
        list.push_back({{"name", name},
                        {"description", command->description},
                        {"handlers", command->handlers.size()}});
    }
    return list;
}

} // namespace simhost
