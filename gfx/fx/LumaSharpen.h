#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Sharpens by unsharp masking on the luma, adding one limited amount to all three channels.
class LumaSharpen : public Effect {
public:
    static constexpr const char* cName = "Sharpen";

    LumaSharpen();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
