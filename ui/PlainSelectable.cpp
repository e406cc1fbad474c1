/*
 * Lays down an ImGui selectable with a hidden label, one text line high, then rewinds the cursor
 * and prints the text over it.
 */
#include "ui/PlainSelectable.h"

#include <imgui/imgui.h>

namespace korvid::ui {

bool plainSelectable(std::string_view text) {
    const ImVec2 start = ImGui::GetCursorPos();
    const bool chosen = ImGui::Selectable("##item", false, 0, ImVec2(0.0f, ImGui::GetTextLineHeight()));
    ImGui::SetCursorPos(start);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    return chosen;
}

} // namespace korvid::ui
