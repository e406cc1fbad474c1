#pragma once

#include "gfx/shader/Shader.h"

#include <optional>
#include <string>
#include <vector>

namespace gfx::fx {

// The whole-number uniforms of a window pass that choose what its source computes (a mode, a
// shape, an exponent). A run's program is built for their current values, each a definition put
// before the source, so that no pixel makes the choice.
class PassChoices {
public:
    struct Choice {
        // Kept as a string: the per-frame look-up must not build one.
        std::string uniform;
        std::string macro;
        int lowest;
        int highest;
        // What a value outside lowest..highest stands for; without it, the nearer end.
        std::optional<int> outside;
    };

    PassChoices() = default;
    explicit PassChoices(std::vector<Choice> choices) : choices(std::move(choices)) {}

    // One number per combination of the values brought into range, below variantCount(); 0
    // without choices.
    int variant(const shader::Shader& pass) const;
    int variantCount() const;
    bool empty() const { return choices.empty(); }
    // Whether the uniform is one of the choices, which a build defines instead.
    bool chooses(const std::string& uniform) const;
    std::string definitions(const shader::Shader& pass) const;

private:
    // The base of the choice's digit in the variant, a mixed-radix number: a digit value for each
    // value in range, then one for every value outside it.
    static int radix(const Choice& choice) { return choice.highest - choice.lowest + 2; }
    static bool inRange(const Choice& choice, int value) { return value >= choice.lowest && value <= choice.highest; }
    static int valueOf(const Choice& choice, const shader::Shader& pass);

    std::vector<Choice> choices;
};

} // namespace gfx::fx
