/*
 * Turns a pass's current choice values into a build number and the matching definitions. Both go
 * through valueOf(), so equal numbers give equal definitions.
 */
#include "gfx/fx/PassChoices.h"

#include <algorithm>

#include <fmt/format.h>

namespace gfx::fx {

// A non-number counts as the lowest value; a uniform the pass lacks makes at() throw.
int PassChoices::valueOf(const Choice& choice, const shader::Shader& pass) {
    const int value = shader::numericAs<int>(pass.getUniforms().at(choice.uniform)->value).value_or(choice.lowest);
    return inRange(choice, value) ? value : choice.outside.value_or(std::clamp(value, choice.lowest, choice.highest));
}

int PassChoices::variant(const shader::Shader& pass) const {
    int number = 0;
    for (const Choice& choice : choices) {
        // With ranges 0..6 and 2..16 the radixes are 8 and 16: values 3 and 4 give 3 * 16 + 2 =
        // 50, out of 128.
        const int value = valueOf(choice, pass);
        number = number * radix(choice) + (inRange(choice, value) ? value - choice.lowest : radix(choice) - 1);
    }
    return number;
}

int PassChoices::variantCount() const {
    int count = 1;
    for (const Choice& choice : choices) {
        count *= radix(choice);
    }
    return count;
}

bool PassChoices::chooses(const std::string& uniform) const {
    return std::any_of(choices.begin(), choices.end(), [&](const Choice& choice) { return choice.uniform == uniform; });
}

std::string PassChoices::definitions(const shader::Shader& pass) const {
    std::string text;
    for (const Choice& choice : choices) {
        text += fmt::format("{}#define {} {}", text.empty() ? "" : "\n", choice.macro, valueOf(choice, pass));
    }
    return text;
}

} // namespace gfx::fx
