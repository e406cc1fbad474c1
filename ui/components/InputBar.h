#pragma once

#include "ui/components/Bar.h"

#include "kwui/TextField.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <string>

namespace korvid::ui::component {

// A bar with a centred text field for entering a name; owners read and clear the field's text.
class InputBar {
public:
    explicit InputBar(const glm::vec2& size);
    InputBar(const InputBar&) = delete;
    InputBar& operator=(const InputBar&) = delete;

    // Called with the field's new text after each change; none is installed at construction.
    void setTextChangedCallback(const std::function<void(const std::string& text)>& callback);

    std::shared_ptr<Bar> bar;
    std::shared_ptr<kwui::TextField> textField;
};

} // namespace korvid::ui::component
