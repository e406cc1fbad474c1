#pragma once

#include "XPLM.h"
#include "foundation/Singleton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Owns what the plug-in puts into the simulator's menus and command system, and the callables
// behind them. Two static handlers serve every item and command: the simulator is handed each
// callable's address as its reference.
class XpSystemService : public Singleton<XpSystemService> {
public:
    using MenuCallback = std::function<void()>;
    using CommandCallback = std::function<int(int phase)>;

    void init() {}
    void teardown() {}

    void onPluginEnabled(const std::string& name);
    void onPluginDisabled();

    int createMenuItem(const std::string& name, const std::shared_ptr<MenuCallback>& callback,
                       XPLMMenuID menu = nullptr);
    void createSubMenuItem(const std::string& subMenuName, const std::string& itemName,
                           const std::shared_ptr<MenuCallback>& callback);
    // Removes an item createSubMenuItem made with that callback; the later items move up.
    void removeSubMenuItem(const std::string& subMenuName, const std::shared_ptr<MenuCallback>& callback);
    void createCommand(const std::string& name, const std::string& description,
                       const std::shared_ptr<CommandCallback>& callback);
    void invokeCommand(const std::string& name);

    static void menuHandler(void* menuRef, void* itemRef);
    static int commandHandler(XPLMCommandRef command, XPLMCommandPhase phase, void* refcon);

private:
    friend class Singleton<XpSystemService>;
    XpSystemService() = default;

    struct RegisteredCommand {
        std::shared_ptr<CommandCallback> callback;
        XPLMCommandRef command = nullptr;
    };

    int pluginMenuItemIndex = -1;
    XPLMMenuID pluginMenu = nullptr;
    std::map<std::string, int> subMenuItems;
    struct SubMenu {
        XPLMMenuID menu = nullptr;
        // The item refs in menu order, so an item's index can be found again after removals.
        std::vector<MenuCallback*> items;
    };

    std::map<std::string, SubMenu> subMenus;
    std::vector<std::shared_ptr<MenuCallback>> menuCallbacks;
    std::vector<RegisteredCommand> commandCallbacks;
};
