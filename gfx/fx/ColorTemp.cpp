/*
 * Sets up one full-screen pass driven by a temperature and a strength slider, and hands its
 * drawing to the shared pass helper.
 */
#include "gfx/fx/ColorTemp.h"

#include "gfx/fx/programs/ColorTemp.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

ColorTemp::ColorTemp() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::ColorTemp>()});
    // Temperature starts at 0, the middle of its range, while strength starts at its maximum.
    setGlobalUniforms({
        {"uTemp", UniformType::float32, 0.0f, UiData{0.0f, -1.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uTempStrength", UniformType::float32, 1.0f, UiData{1.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
    });
}

void ColorTemp::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
