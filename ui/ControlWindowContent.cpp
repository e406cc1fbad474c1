/*
 * Draws the contents of three windows: the effect lists, the quick-preset slots and the overlay
 * picture choice. Each function edits what its caller passes by reference (the active effects, the
 * quick-preset JSON, the overlay texture), so a click takes effect without a result to hand back.
 * The quick presets go through a QuickPresetTable made anew for each call, which collects damage
 * while the slots are drawn and reports it at the end. Only the slots being set, the folder
 * listing and the record of a reported fault outlive a call.
 */
#include "ui/ControlWindowContent.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/Texture.h"
#include "gfx/fx/Effect.h"
#include "plugin/QuickPresetsConfig.h"
#include "ui/FolderListing.h"
#include "ui/PlainSelectable.h"

#include <imgui/imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace korvid::ui {

namespace {

constexpr const char* kQuickPresetCategory = "QuickPresetConfigWindow";
constexpr const char* kOverlayCategory = "KorvidOverlay";
constexpr std::string_view kEmptySlot = "Empty";
constexpr int kWindowTableColumns = 3;

// Compares the pointers, so it asks for this very effect object, not for one of the same name.
bool isActive(const EffectList& activeEffects, const std::shared_ptr<gfx::fx::Effect>& effect) {
    return std::find(activeEffects.begin(), activeEffects.end(), effect) != activeEffects.end();
}

void buildAvailableEffects(const EffectList& availableEffects, EffectList& activeEffects) {
    // The active list below shows the same names: each list gets its own ID scope.
    ImGui::PushID("available");
    for (const auto& effect : availableEffects) {
        // Worked out from the active list in each call, so there is no second record of what is
        // ticked.
        bool checked = isActive(activeEffects, effect);
        ImGui::PushID(effect.get());
        if (ImGui::Checkbox(effect->getName().c_str(), &checked)) {
            if (checked) {
                activeEffects.push_back(effect);
            } else {
                // The box can only be unticked if isActive found the effect above, so find never
                // returns end() here.
                activeEffects.erase(std::find(activeEffects.begin(), activeEffects.end(), effect));
            }
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

// Where the held item goes this frame: one place towards the mouse while the mouse is above or
// below it, so it keeps following a mouse that has stopped.
std::ptrdiff_t heldItemStep() {
    // These ImGui queries refer to the item drawn last, so the call must come straight after the
    // Selectable.
    if (!ImGui::IsItemActive() || ImGui::IsItemHovered()) {
        return 0;
    }
    const float mouseY = ImGui::GetMousePos().y;
    if (mouseY < ImGui::GetItemRectMin().y) {
        return -1;
    }
    return mouseY > ImGui::GetItemRectMax().y ? 1 : 0;
}

void buildActiveEffects(EffectList& activeEffects) {
    ImGui::PushID("active");
    std::size_t held = 0;
    std::ptrdiff_t step = 0;
    for (std::size_t i = 0; i < activeEffects.size(); ++i) {
        // Scoped by the effect, not its place, so the held item stays held when it moves.
        ImGui::PushID(activeEffects[i].get());
        ImGui::Selectable(activeEffects[i]->getName().c_str(), false);
        if (const std::ptrdiff_t wanted = heldItemStep(); wanted != 0) {
            held = i;
            step = wanted;
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    // Moved after the list is drawn, so no item is drawn twice in a frame or moves twice.
    const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(held) + step;
    // The bounds check stops an item at the ends: with 3 effects, place 2 and step 1 give target
    // 3, and nothing moves. A step of 0 means no item is being dragged.
    if (step != 0 && target >= 0 && target < static_cast<std::ptrdiff_t>(activeEffects.size())) {
        std::swap(activeEffects[held], activeEffects[static_cast<std::size_t>(target)]);
    }
}

// The quick-preset table as the window reads it: a table or slot of the wrong shape reads as
// empty, said once until the table is sound again.
class QuickPresetTable {
public:
    explicit QuickPresetTable(nlohmann::json& table) : table(table) {}

    // Null counts as a list because growTo turns it into an empty array when a slot is first
    // needed.
    bool hasListShape() const { return table.is_null() || table.is_array(); }

    // The slot's preset name, or "Empty". A sound table grows to the slot as it is shown.
    std::string_view slotName(std::size_t index) {
        if (!hasListShape()) {
            damaged = true;
            return kEmptySlot;
        }
        growTo(index);
        const nlohmann::json& slot = table[index];
        if (slot.is_null()) {
            return kEmptySlot;
        }
        if (!slot.is_object()) {
            noteDamagedSlot(index);
            return kEmptySlot;
        }
        const auto name = slot.find("name");
        if (name == slot.end()) {
            return kEmptySlot;
        }
        if (!name->is_string()) {
            noteDamagedSlot(index);
            return kEmptySlot;
        }
        // The view returned below points into the JSON, so it holds only until the table is
        // changed.
        const auto& text = name->get_ref<const std::string&>();
        return text.empty() ? kEmptySlot : std::string_view(text);
    }

    // Writes only the name, so other fields of a sound slot survive. A slot that is not an object
    // is replaced by a new one, and a table that is not a list gives way to the one a new
    // QuickPresetsConfig holds.
    void assign(std::size_t index, const std::string& presetName) {
        if (!hasListShape()) {
            table = QuickPresetsConfig().json;
        }
        growTo(index);
        nlohmann::json& slot = table[index];
        if (!slot.is_object()) {
            slot = nlohmann::json::object();
        }
        slot["name"] = presetName;
    }

    // Once per damaged spell, not once per frame.
    void report() {
        static bool reported = false;
        if (damaged && !reported) {
            // The shape tells the two kinds of damage apart: with a list it can only be a slot.
            // Slots count from 1 in the message, as in the window.
            if (hasListShape()) {
                logger::log(logger::Level::warn, kQuickPresetCategory,
                            "Quick-preset slot {} is not a preset entry; shown as Empty", firstDamagedSlot + 1);
            } else {
                logger::log(logger::Level::warn, kQuickPresetCategory,
                            "Quick-preset table is not a list; its slots are shown as Empty");
            }
        }
        // damaged starts false in each new object while reported lasts, so one sound pass arms the
        // warning again.
        reported = damaged;
    }

private:
    // Fills up with null, which slotName shows as Empty: index 4 on an empty array gives five
    // slots. Existing slots are left as they are.
    void growTo(std::size_t index) {
        if (table.is_null()) {
            table = nlohmann::json::array();
        }
        while (table.size() <= index) {
            table.push_back(nullptr);
        }
    }

    void noteDamagedSlot(std::size_t index) {
        // Keeps the first slot noted; the slots are drawn in ascending order, so that is the
        // lowest one drawn.
        if (!damaged) {
            firstDamagedSlot = index;
        }
        damaged = true;
    }

    nlohmann::json& table;
    bool damaged = false;
    std::size_t firstDamagedSlot = 0;
};

// Draws the presets to choose from in place of the slot's row. Only a choice ends this mode,
// through the reference to the caller's flag.
void buildSlotChoice(QuickPresetTable& table, std::size_t index, const std::vector<std::string>& presetNames,
                     bool& isSetting) {
    ImGui::Text("Setting Preset #%d: ", static_cast<int>(index + 1));
    ImGui::Columns(kWindowTableColumns, "quickPresetAvailableTable", true);
    for (std::size_t i = 0; i < presetNames.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (plainSelectable(presetNames[i])) {
            table.assign(index, presetNames[i]);
            isSetting = false;
        }
        ImGui::PopID();
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

void buildSlotRow(QuickPresetTable& table, std::size_t index, bool& isSetting) {
    ImGui::Text("Preset #%d: ", static_cast<int>(index + 1));
    ImGui::SameLine();
    const std::string_view name = table.slotName(index);
    // Given as begin and end, since a string_view need not end in a zero.
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    ImGui::SameLine();
    if (ImGui::Button("Set")) {
        isSetting = true;
    }
}

void takeOverlayPicture(const FolderListing::Entry& file, std::shared_ptr<gfx::Texture>& screenshotOverlayTexture) {
    auto picture = std::make_shared<gfx::Texture>(file.path, 0, true, gfx::Texture::clampToEdge);
    if (!picture->loaded) {
        // An undecodable picture would paint the view black: the current one stays.
        logger::log(logger::Level::warn, kOverlayCategory, "Overlay {} is not a picture that can be read; not used",
                    util::Utf8FromPath(file.path));
        return;
    }
    // Assigned only after loading has succeeded; the former texture is freed here if nothing else
    // holds it.
    screenshotOverlayTexture = std::move(picture);
}

} // namespace

void buildEffectsControl(const EffectList& availableEffects, EffectList& activeEffects) {
    if (ImGui::CollapsingHeader("Available Effects", ImGuiTreeNodeFlags_DefaultOpen)) {
        buildAvailableEffects(availableEffects, activeEffects);
    }
    if (ImGui::CollapsingHeader("Active Effects - Drag to Reorder - Bottom is Last", ImGuiTreeNodeFlags_DefaultOpen)) {
        buildActiveEffects(activeEffects);
    }
}

void buildQuickPresetConfig(nlohmann::json& quickPresets, const std::vector<std::string>& presetNames) {
    // Which slots are being set, for as long as the plug-in is loaded.
    static std::array<bool, QuickPresetsConfig::kSlotCount> isSetting{};
    // Only wraps the caller's JSON by reference, so assignments go straight into it.
    QuickPresetTable table(quickPresets);
    for (std::size_t i = 0; i < isSetting.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (isSetting[i]) {
            buildSlotChoice(table, i, presetNames, isSetting[i]);
        } else {
            buildSlotRow(table, i, isSetting[i]);
        }
        ImGui::PopID();
    }
    // Must follow the loop, because drawing the slots is what finds the damage.
    table.report();
}

void buildScreenshotOverlayControls(const std::filesystem::path& overlaysFolder,
                                    std::shared_ptr<gfx::Texture>& screenshotOverlayTexture) {
    // Static, so one listing serves every call.
    static FolderListing pictures({".png", true, false, kOverlayCategory});
    if (screenshotOverlayTexture) {
        ImGui::TextUnformatted("Overlay is active");
        if (ImGui::Button("Clear")) {
            // Drops only this reference; the picture file is not touched.
            screenshotOverlayTexture.reset();
        }
    }
    ImGui::TextUnformatted("Select a file to use as overlay:");
    ImGui::Columns(kWindowTableColumns, "overlayFilesTable", true);
    const auto& files = pictures.entries(overlaysFolder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The loaded picture replaces the current one directly, so there is no need to clear
        // first.
        if (plainSelectable(files[i].name)) {
            takeOverlayPicture(files[i], screenshotOverlayTexture);
        }
        ImGui::PopID();
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

} // namespace korvid::ui
