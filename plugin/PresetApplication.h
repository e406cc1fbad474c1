#pragma once

#include "gfx/shader/UniformValue.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace gfx::fx {
class Effect;
struct GlobalUniform;
} // namespace gfx::fx

namespace korvid {

// A preset document read against the effect chain. The whole document is read when this is
// made, so a malformed value raises before any effect was touched; applying it cannot fail.
class PresetApplication {
public:
    using EffectList = std::vector<std::shared_ptr<gfx::fx::Effect>>;

    // Raises the JSON library's error for a malformed value or "active" flag.
    PresetApplication(const nlohmann::json& document, const EffectList& effects);

    // Resets every effect, then sets the document's values and makes its active effects, in the
    // document's (byte) order of effect names, the active list.
    void apply(const EffectList& availableEffects, EffectList& activeEffects) const;

    // The current state of every effect as a preset document.
    static nlohmann::json describe(const EffectList& availableEffects, const EffectList& activeEffects);

private:
    struct Value {
        UniformValue* target;
        UniformValue value;
        gfx::fx::GlobalUniform* global;
    };

    void readEntry(gfx::fx::Effect& effect, const nlohmann::json& entry);

    EffectList active;
    std::vector<Value> values;
};

} // namespace korvid
