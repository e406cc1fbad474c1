#pragma once

#include <string_view>

namespace korvid::ui {

// A selectable showing `text` exactly as it is (ImGui would cut a label at "##"), never shown
// selected. Give each its own ID scope. True in the frame it is chosen.
bool plainSelectable(std::string_view text);

} // namespace korvid::ui
