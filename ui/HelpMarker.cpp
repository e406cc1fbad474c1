/*
 * Draws a hoverable marker with a wrapped tooltip.
 */
#include "ui/HelpMarker.h"

#include <imgui/imgui.h>

namespace korvid {

namespace {
constexpr float kWrapInFontSizes = 35.0f;
} // namespace

void HelpMarker(const char* text) {
    ImGui::TextDisabled("(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        // The wrap width scales with the font: 13 pixels high gives 13 * 35 = 455 pixels.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * kWrapInFontSizes);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

} // namespace korvid
