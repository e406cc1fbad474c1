/*
 * Connects the plug-in's callables to X-Plane's menus and commands. The SDK keeps only a raw
 * pointer for each, so shared owners are stored here for as long as it may call back; the two
 * static handlers cast the pointer back and run a copy under a guard. The plug-in's menu must be
 * made before items are added to it, and disabling withdraws the registrations before it drops the
 * owners.
 */
#include "plugin/XpSystemService.h"

#include "foundation/CallbackGuard.h"

#include <algorithm>

void XpSystemService::onPluginEnabled(const std::string& name) {
    XPLMMenuID pluginsMenu = XPLMFindPluginsMenu();
    // The index is kept because the menu hangs on this item and the item is later removed by it.
    pluginMenuItemIndex = XPLMAppendMenuItem(pluginsMenu, name.c_str(), nullptr, 0);
    pluginMenu = XPLMCreateMenu(name.c_str(), pluginsMenu, pluginMenuItemIndex, menuHandler, this);
}

void XpSystemService::onPluginDisabled() {
    if (pluginMenu != nullptr) {
        XPLMDestroyMenu(pluginMenu);
        XPLMRemoveMenuItem(XPLMFindPluginsMenu(), pluginMenuItemIndex);
    }
    // Unregistering must repeat the handler, flag and pointer used to register, and must come
    // before the lists are cleared, which may free the callables.
    for (const auto& registered : commandCallbacks) {
        XPLMUnregisterCommandHandler(registered.command, commandHandler, 1, registered.callback.get());
    }
    menuCallbacks.clear();
    commandCallbacks.clear();
    subMenuItems.clear();
    subMenus.clear();
    pluginMenu = nullptr;
    pluginMenuItemIndex = -1;
}

int XpSystemService::createMenuItem(const std::string& name, const std::shared_ptr<MenuCallback>& callback,
                                    XPLMMenuID menu) {
    // A null callback is allowed: the item appears, and menuHandler ignores a click on it.
    if (callback) {
        menuCallbacks.push_back(callback);
    }
    return XPLMAppendMenuItem(menu != nullptr ? menu : pluginMenu, name.c_str(), callback.get(), 0);
}

void XpSystemService::createSubMenuItem(const std::string& subMenuName, const std::string& itemName,
                                        const std::shared_ptr<MenuCallback>& callback) {
    // The first item under a name creates the submenu; later ones join it.
    if (!subMenus.contains(subMenuName)) {
        int index = XPLMAppendMenuItem(pluginMenu, subMenuName.c_str(), nullptr, 0);
        subMenuItems[subMenuName] = index;
        subMenus[subMenuName].menu = XPLMCreateMenu(subMenuName.c_str(), pluginMenu, index, menuHandler, this);
    }
    SubMenu& subMenu = subMenus[subMenuName];
    createMenuItem(itemName, callback, subMenu.menu);
    // Keeps items in the order of the X-Plane menu, null callbacks included, so that a position
    // here is also the menu index.
    subMenu.items.push_back(callback.get());
}

void XpSystemService::removeSubMenuItem(const std::string& subMenuName, const std::shared_ptr<MenuCallback>& callback) {
    const auto found = subMenus.find(subMenuName);
    if (found == subMenus.end() || !callback) {
        return;
    }
    auto& items = found->second.items;
    const auto item = std::find(items.begin(), items.end(), callback.get());
    if (item == items.end()) {
        return;
    }
    // Removing the second of three items takes index 1 from the menu; the third then moves to
    // index 1 both there and in items.
    XPLMRemoveMenuItem(found->second.menu, static_cast<int>(item - items.begin()));
    items.erase(item);
    std::erase(menuCallbacks, callback);
}

void XpSystemService::createCommand(const std::string& name, const std::string& description,
                                    const std::shared_ptr<CommandCallback>& callback) {
    if (!callback || !*callback) {
        return;
    }
    XPLMCommandRef command = XPLMCreateCommand(name.c_str(), description.c_str());
    // The owner is stored before the SDK gets the pointer. That pointer stays valid when the
    // vector grows, since the callable itself does not live in the vector.
    commandCallbacks.push_back({callback, command});
    XPLMRegisterCommandHandler(command, commandHandler, 1, callback.get());
}

void XpSystemService::invokeCommand(const std::string& name) {
    // A command name X-Plane does not know is ignored.
    if (XPLMCommandRef command = XPLMFindCommand(name.c_str())) {
        XPLMCommandOnce(command);
    }
}

void XpSystemService::menuHandler(void*, void* itemRef) {
    auto* callback = static_cast<MenuCallback*>(itemRef);
    if (callback == nullptr || !*callback) {
        return;
    }
    // A copy, since the item may remove itself through removeSubMenuItem, which can free the
    // stored callable during the call.
    MenuCallback copy = *callback;
    callback::guard(logger::Level::error, "plugin", "Exception in menu item: {}", [&] { copy(); });
}

int XpSystemService::commandHandler(XPLMCommandRef, XPLMCommandPhase phase, void* refcon) {
    auto* callback = static_cast<CommandCallback*>(refcon);
    if (callback == nullptr || !*callback) {
        // Returning 1 lets X-Plane pass the command on to its other handlers; 0 would end it here.
        return 1;
    }
    // A copy: the command may disable the plug-in, which frees the stored callable.
    CommandCallback copy = *callback;
    return callback::guard(logger::Level::error, "plugin", "Exception in command: {}", 1, [&] { return copy(phase); });
}
