#pragma once

#include "gfx/fx/Effect.h"

namespace gfx::fx {

// Warms or cools the frame by a colour temperature, keeping each pixel's luminance.
class ColorTemp : public Effect {
public:
    static constexpr const char* cName = "Color Temp";

    ColorTemp();

    void onWindowPass(const RenderParams& params, Pass& pass) override;
};

} // namespace gfx::fx
