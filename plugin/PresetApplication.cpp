/*
 * Turns a preset document into effect state in two phases, and effect state back into a document.
 * Construction matches entries to effects by name and decodes each value into a private list,
 * beside a pointer to the place it belongs. Applying resets the effects, copies the list to those
 * places and replaces the active list. The pointers lead into the effects' own variable and
 * uniform tables, so those entries must still exist when apply runs.
 */
#include "plugin/PresetApplication.h"

#include "gfx/fx/Effect.h"
#include "plugin/Preset.h"

#include <algorithm>

namespace korvid {

namespace {

// A missing key and one that holds something other than an object both give null, so readEntry
// skips that section instead of raising.
const nlohmann::json* findObject(const nlohmann::json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_object() ? &*found : nullptr;
}

template <typename Values> nlohmann::json encodeAll(const Values& values) {
    auto encoded = nlohmann::json::object();
    for (const auto& [name, held] : values) {
        // A value that is not finite adds no member here; when the document is applied later, that
        // value keeps its default.
        std::visit(Preset::ValueSetter{name, &encoded}, held.value);
    }
    return encoded;
}

} // namespace

PresetApplication::PresetApplication(const nlohmann::json& document, const EffectList& effects) {
    if (!document.is_object()) {
        return;
    }
    for (const auto& [effectName, entry] : document.items()) {
        // A name that no effect carries is skipped without an error. If two effects share a name,
        // only the first is read.
        const auto effect = std::find_if(effects.begin(), effects.end(),
                                         [&](const auto& candidate) { return candidate->getName() == effectName; });
        if (effect != effects.end() && entry.is_object()) {
            readEntry(**effect, entry);
        }
    }
}

void PresetApplication::readEntry(gfx::fx::Effect& effect, const nlohmann::json& entry) {
    // A missing flag counts as inactive.
    if (const auto flag = entry.find(Preset::kActive); flag != entry.end() && flag->get<bool>()) {
        active.push_back(effect.shared_from_this());
    }
    // Each value starts from its default, as the reset before applying leaves it.
    if (const auto* vars = findObject(entry, "vars")) {
        for (auto& [name, var] : effect.getVars()) {
            if (const auto found = vars->find(name); found != vars->end()) {
                // The null last member tells apply that there is no uniform to push for this
                // value.
                Value value{&var.value, var.uiData.defaultValue, nullptr};
                Preset::setUniVal(value.value, *found);
                values.push_back(std::move(value));
            }
        }
    }
    if (const auto* uniforms = findObject(entry, "uniforms")) {
        for (auto& [name, global] : effect.getGlobalUniforms()) {
            if (const auto found = uniforms->find(name); found != uniforms->end()) {
                Value value{&global.value, global.uiData.defaultValue, &global};
                Preset::setUniVal(value.value, *found);
                values.push_back(std::move(value));
            }
        }
    }
}

void PresetApplication::apply(const EffectList& availableEffects, EffectList& activeEffects) const {
    for (const auto& effect : availableEffects) {
        effect->resetValues();
    }
    // Has to follow the resets, which would otherwise undo these values.
    for (const auto& value : values) {
        *value.target = value.value;
        if (value.global != nullptr) {
            value.global->push();
        }
    }
    activeEffects = active;
}

nlohmann::json PresetApplication::describe(const EffectList& availableEffects, const EffectList& activeEffects) {
    auto document = nlohmann::json::object();
    for (const auto& effect : availableEffects) {
        auto entry = nlohmann::json::object();
        // Compares shared pointers, so an effect is active by identity and not by name.
        entry[Preset::kActive] = std::find(activeEffects.begin(), activeEffects.end(), effect) != activeEffects.end();
        if (!effect->getVars().empty()) {
            entry["vars"] = encodeAll(effect->getVars());
        }
        if (!effect->getGlobalUniforms().empty()) {
            entry["uniforms"] = encodeAll(effect->getGlobalUniforms());
        }
        document[effect->getName()] = std::move(entry);
    }
    return document;
}

} // namespace korvid
