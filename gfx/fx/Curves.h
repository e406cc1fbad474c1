#pragma once

#include "gfx/fx/Effect.h"

#include <array>
#include <memory>
#include <string>

namespace gfx::fx {

// Changes contrast by blending luma, chroma or every channel with one of eleven S-curves.
class Curves : public Effect {
public:
    static constexpr const char* cName = "Contrast [Curves]";

    Curves();

    // Draws with the program made for the pass's mode and formula, fed the pass program's values.
    void onWindowPass(const RenderParams& params, Pass& pass) override;

private:
    // "Luma", "Chroma" and any other mode ("Both"); the eleven formulas and any other (unchanged).
    static constexpr int modeCount = 3;
    static constexpr int formulaCount = 12;

    shader::Shader& programFor(Pass& pass);

    // Made when first drawn: a formula is picked once per draw, not per pixel.
    std::array<std::shared_ptr<shader::Shader>, modeCount * formulaCount> variants;
};

} // namespace gfx::fx
