#pragma once

#include "kwui/Container.h"
#include "kwui/MouseResponsiveLabel.h"

#include <functional>
#include <memory>

namespace korvid::ui {

// The notice that a newer build exists, with the clickable "Exit & Update".
class UpdateBar {
public:
    UpdateBar();
    UpdateBar(const UpdateBar&) = delete;
    UpdateBar& operator=(const UpdateBar&) = delete;

    std::function<void()> onUpdateClick;
    std::shared_ptr<kwui::Container> container;
    std::shared_ptr<kwui::MouseResponsiveLabel> updateLabel;
};

} // namespace korvid::ui
