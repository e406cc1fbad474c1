/*
 * Turns a uniform's value and its UI data into one Dear ImGui control. The control kind indexes a
 * table of drawing functions; the chosen one checks that the value, and the bounds where it uses
 * them, hold the types it edits, then changes the value in place. An answer of false means nothing
 * was drawn, which is logged instead of adding the help marker. Calls belong between an ImGui
 * window's Begin and End.
 */
#include "kwui/ImControl.h"

#include "foundation/Logger.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace kwui {

namespace {

using gfx::shader::UiData;
using gfx::shader::UiWidget;

constexpr const char* kImControlLogCategory = "kwui";
constexpr const char* kIntFormat = "%d";
constexpr const char* kFloatFormat = "%.3f";
// Scales with the font: at a font size of 18 the tooltip wraps at 630 pixels.
constexpr float kHelpWrapInFontSizes = 35.0f;

template <typename T> struct Bounds {
    T min;
    T max;
};

// get_if never converts, so both bounds must hold exactly T: an integer minimum with a float
// maximum gives nothing.
template <typename T> std::optional<Bounds<T>> boundsAs(const UiData& uiData) {
    const T* min = std::get_if<T>(&uiData.min);
    const T* max = std::get_if<T>(&uiData.max);
    if (min == nullptr || max == nullptr) {
        return std::nullopt;
    }
    return Bounds<T>{*min, *max};
}

// Each draws its kind's control and answers false, drawing nothing, when the value or the bounds
// hold another alternative than the kind edits.
using DrawControl = bool (*)(const char* label, UniformValue& value, const UiData& uiData);

// The pointer leads into the variant itself, so ImGui's edit lands in the value and its
// alternative stays the same.
bool dragInt(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<std::int32_t>(&value);
    auto bounds = boundsAs<std::int32_t>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::DragInt(label, held, uiData.step, bounds->min, bounds->max, kIntFormat);
    return true;
}

bool dragFloat(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<float>(&value);
    auto bounds = boundsAs<float>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::DragFloat(label, held, uiData.step, bounds->min, bounds->max, kFloatFormat);
    return true;
}

// Sliders span the whole range from minimum to maximum, so the step plays no part here.
bool sliderInt(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<std::int32_t>(&value);
    auto bounds = boundsAs<std::int32_t>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::SliderInt(label, held, bounds->min, bounds->max, kIntFormat);
    return true;
}

bool sliderFloat(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<float>(&value);
    auto bounds = boundsAs<float>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::SliderFloat(label, held, bounds->min, bounds->max, kFloatFormat);
    return true;
}

// Both components share one pair of float bounds. ImGui writes two consecutive floats starting at
// x.
bool sliderFloat2(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<glm::vec2>(&value);
    auto bounds = boundsAs<float>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::SliderFloat2(label, &held->x, bounds->min, bounds->max, kFloatFormat);
    return true;
}

bool sliderFloat3(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<glm::vec3>(&value);
    auto bounds = boundsAs<float>(uiData);
    if (held == nullptr || !bounds) {
        return false;
    }
    ImGui::SliderFloat3(label, &held->x, bounds->min, bounds->max, kFloatFormat);
    return true;
}

// Only the value can mismatch here, since the bounds are not looked at.
bool colorPicker3(const char* label, UniformValue& value, const UiData&) {
    auto* held = std::get_if<glm::vec3>(&value);
    if (held == nullptr) {
        return false;
    }
    ImGui::ColorPicker3(label, &held->x, 0);
    return true;
}

bool checkbox(const char* label, UniformValue& value, const UiData&) {
    auto* held = std::get_if<bool>(&value);
    if (held == nullptr) {
        return false;
    }
    ImGui::Checkbox(label, held);
    return true;
}

// The index handed to ImGui is clamped to the items; the value changes only with a new choice.
bool combo(const char* label, UniformValue& value, const UiData& uiData) {
    auto* held = std::get_if<std::int32_t>(&value);
    const auto& items = uiData.comboItems;
    // One null item refuses the whole list, as ImGui reads each as a C string. Refusing an empty
    // list also keeps the clamp's upper limit, count - 1, from falling below 0.
    const bool itemsUsable =
        !items.empty() && std::none_of(items.begin(), items.end(), [](const char* item) { return item == nullptr; });
    if (held == nullptr || !itemsUsable) {
        return false;
    }
    const int count = static_cast<int>(items.size());
    // With three items, a held 7 is shown as item 2 and stays 7 until the user chooses.
    int index = std::clamp(*held, 0, count - 1);
    if (ImGui::Combo(label, &index, items.data(), count)) {
        *held = index;
    }
    return true;
}

// Indexed by the kind's value; `none` draws nothing.
constexpr std::array<DrawControl, 10> kControls{nullptr,      dragInt,      dragFloat,    sliderInt, sliderFloat,
                                                sliderFloat2, sliderFloat3, colorPicker3, checkbox,  combo};

// Controls are rebuilt every frame, so without the set one mismatch would fill the log. The set
// lasts as long as the process, and two controls with the same label and kind share one message.
void reportMismatchOnce(const std::string& label, UiWidget kind) {
    static std::set<std::pair<std::string, UiWidget>> reported;
    if (reported.emplace(label, kind).second) {
        logger::log(logger::Level::error, kImControlLogCategory,
                    "ImControl: {} does not fit its control kind {}; no control drawn", label,
                    gfx::shader::uiWidgetName(kind));
    }
}

// Must directly follow its control: SameLine continues the line of the last item, and
// IsItemHovered then asks about the marker just drawn.
void helpMarker(const char* help) {
    ImGui::SameLine();
    ImGui::TextDisabled("(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * kHelpWrapInFontSizes);
        ImGui::TextUnformatted(help);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

} // namespace

void ImControl::buildUniformControl(const std::string& label, UniformValue& value, gfx::shader::UiData& uiData,
                                    const char* help) {
    // A kind beyond the table and one with a null entry both end here silently, without control,
    // log entry or help.
    const auto kind = static_cast<std::size_t>(uiData.controlKind);
    if (kind >= kControls.size() || kControls[kind] == nullptr) {
        return;
    }
    // Returning before the help matters: with no control drawn, the marker would attach itself to
    // whatever item came before.
    if (!kControls[kind](label.c_str(), value, uiData)) {
        reportMismatchOnce(label, uiData.controlKind);
        return;
    }
    if (help != nullptr) {
        helpMarker(help);
    }
}

} // namespace kwui
