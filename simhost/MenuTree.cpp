/*
 * Keeps every menu in one owning list, while parents, items and callers refer to menus by raw
 * pointer. The methods that change a menu first look its pointer up in that list with isLive, so a
 * pointer to a destroyed menu is ignored. Searching and describing start at the root and follow
 * the items' sub-menu links.
 */
#include "simhost/MenuTree.h"

#include <algorithm>

namespace simhost {

namespace {

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    const std::string separator = " > ";
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find(separator, start);
        // Without a further separator end is npos, and the count then takes the rest of the text.
        // Even an empty path gives one part.
        parts.push_back(path.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + separator.size();
    }
}

} // namespace

MenuTree::MenuTree() {
    // Each menu is allocated separately, so pointers to it stay valid when the list grows.
    menus.push_back(std::make_unique<Menu>());
    root = menus.back().get();
    root->name = "Plugins";
}

MenuTree::Menu* MenuTree::create(const std::string& name, Menu* parent, int parentItem,
                                 XPLMMenuHandler_f handler, void* menuRef, XPLMPluginID owner) {
    menus.push_back(std::make_unique<Menu>());
    Menu* menu = menus.back().get();
    menu->name = name;
    menu->parent = parent;
    menu->handler = handler;
    menu->menuRef = menuRef;
    menu->owner = owner;
    // With a dead parent or an index out of range the menu is still made and returned, but no item
    // leads to it, so find and describe do not reach it.
    if (isLive(parent) && parentItem >= 0 && parentItem < static_cast<int>(parent->items.size())) {
        parent->items[parentItem].submenu = menu;
    }
    return menu;
}

int MenuTree::append(Menu* menu, const std::string& name, void* itemRef) {
    if (!isLive(menu)) {
        return -1;
    }
    menu->items.push_back(Item{name, itemRef, nullptr});
    return static_cast<int>(menu->items.size()) - 1;
}

void MenuTree::removeItem(Menu* menu, int index) {
    if (!isLive(menu) || index < 0 || index >= static_cast<int>(menu->items.size())) {
        return;
    }
    // A sub-menu under the item is not destroyed with it; it stays in the list until destroy is
    // called for it.
    menu->items.erase(menu->items.begin() + index);
}

void MenuTree::destroy(Menu* menu) {
    if (!isLive(menu) || menu == root) {
        return;
    }
    for (auto& item : menu->items) {
        if (item.submenu != nullptr) {
            // The nested call clears this item's link and erases from menus, not from items, so
            // the loop stays valid.
            destroy(item.submenu);
        }
    }
    if (isLive(menu->parent)) {
        for (auto& item : menu->parent->items) {
            if (item.submenu == menu) {
                item.submenu = nullptr;
            }
        }
    }
    // Erasing frees the menu, so this comes last.
    std::erase_if(menus, [menu](const auto& owned) { return owned.get() == menu; });
}

bool MenuTree::isLive(const Menu* menu) const {
    return menu != nullptr &&
           std::any_of(menus.begin(), menus.end(), [menu](const auto& owned) { return owned.get() == menu; });
}

MenuTree::Choice MenuTree::find(const std::string& path) {
    Menu* menu = root;
    auto parts = splitPath(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Among items of the same name the first one wins.
        auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                 [&](const Item& candidate) { return candidate.name == parts[i]; });
        if (item == menu->items.end()) {
            return {};
        }
        if (i + 1 == parts.size()) {
            return {menu, item->itemRef};
        }
        if (item->submenu == nullptr) {
            return {};
        }
        menu = item->submenu;
    }
    return {};
}

nlohmann::json MenuTree::describe() const { return describe(*root); }

nlohmann::json MenuTree::describe(const Menu& menu) const {
    // An explicit array, so a menu without items is reported as [] and not as null.
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : menu.items) {
        nlohmann::json entry = {{"name", item.name}};
        if (item.submenu != nullptr) {
            entry["menu"] = describe(*item.submenu);
        }
        items.push_back(entry);
    }
    return {{"name", menu.name}, {"items", items}};
}

} // namespace simhost
