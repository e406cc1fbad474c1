#pragma once

#include "XPLM.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace simhost {

// The simulator's menus, rooted at the Plugins menu. Removing an item shifts the later items'
// indices down by one; destroying a menu destroys its sub-menus too.
class MenuTree {
public:
    struct Menu;

    struct Item {
        std::string name;
        void* itemRef = nullptr;
        Menu* submenu = nullptr;
    };

    struct Menu {
        std::string name;
        Menu* parent = nullptr;
        XPLMMenuHandler_f handler = nullptr;
        void* menuRef = nullptr;
        XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
        std::vector<Item> items;
    };

    MenuTree();

    Menu* pluginsMenu() { return root; }
    Menu* create(const std::string& name, Menu* parent, int parentItem, XPLMMenuHandler_f handler,
                 void* menuRef, XPLMPluginID owner);
    int append(Menu* menu, const std::string& name, void* itemRef);
    void removeItem(Menu* menu, int index);
    void destroy(Menu* menu);
    bool isLive(const Menu* menu) const;

    // Finds an item by its names from the Plugins menu down, joined by " > ".
    struct Choice {
        Menu* menu = nullptr;
        void* itemRef = nullptr;
    };
    Choice find(const std::string& path);

    nlohmann::json describe() const;

private:
    nlohmann::json describe(const Menu& menu) const;

    std::vector<std::unique_ptr<Menu>> menus;
    Menu* root = nullptr;
};

} // namespace simhost
