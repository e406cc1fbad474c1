#include "gfx/fx/PassChoices.h"

#include <algorithm>

#include <fmt/format.h>

namespace gfx::fx {

int PassChoices::valueOf(const Choice& choice, const shader::Shader& pass) {
    const int value = shader::numericAs<int>(pass.getUniforms().at(choice.uniform)->value).value_or(choice.lowest);
    if (value >= choice.lowest && value <= choice.highest) {
        return value;
    }
    return choice.outside.value_or(std::clamp(value, choice.lowest, choice.highest));
}

int PassChoices::variant(const shader::Shader& pass) const {
    int number = 0;
    for (const Choice& choice : choices) {
        // The values in range, then one place for every value outside it.
        const int places = choice.highest - choice.lowest + 2;
        const int value = valueOf(choice, pass);
        const int place = value >= choice.lowest && value <= choice.highest ? value - choice.lowest : places - 1;
        number = number * places + place;
    }
    return number;
}

std::string PassChoices::definitions(const shader::Shader& pass) const {
    std::string text;
    for (const Choice& choice : choices) {
        text += fmt::format("{}#define {} {}", text.empty() ? "" : "\n", choice.macro, valueOf(choice, pass));
    }
    return text;
}

} // namespace gfx::fx
