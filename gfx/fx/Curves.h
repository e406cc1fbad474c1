#pragma once

#include "gfx/fx/Effect.h"

#include <memory>
#include <string>
#include <vector>

namespace gfx::fx {

// Changes contrast by blending luma, chroma or every channel with one of eleven S-curves.
class Curves : public Effect {
public:
    static constexpr const char* cName = "Contrast [Curves]";

    Curves();

    // Draws with the program made for the pass's mode and formula, fed the pass program's values.
    void onWindowPass(const RenderParams& params, Pass& pass) override;

private:
    shader::Shader& programFor(Pass& pass);

    // One per build of the pass's choices, made when first drawn: a formula is picked once per
    // draw, not per pixel.
    std::vector<std::shared_ptr<shader::Shader>> variants;
};

} // namespace gfx::fx
