/*
 * Sets up the sepia effect as one window pass driven by an intensity, which starts at 0, and a
 * tint colour.
 */
#include "gfx/fx/Sepia.h"

#include "gfx/fx/programs/Sepia.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

Sepia::Sepia() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::Sepia>()});
    // Used both as the starting value and as the default, so resetValues() brings back the same
    // tint.
    const glm::vec3 tint(0.4235f, 0.3294f, 0.2509f);
    setGlobalUniforms({
        {"uIntensity", UniformType::float32, 0.0f, UiData{0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uTint", UniformType::vec3, tint, UiData{tint, 0.0f, 1.0f, UiWidget::colorPicker3, 0.01f, {}}},
    });
}

void Sepia::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
