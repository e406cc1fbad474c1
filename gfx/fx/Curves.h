#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Changes contrast by blending luma, chroma or every channel with one of eleven S-curves.
class Curves : public Effect {
public:
    static constexpr const char* cName = "Contrast [Curves]";

    Curves();

    // Draws with the program built for the pass's mode and formula: a formula is picked once per
    // draw, not per pixel.
    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
