/*
 * Sets up the vignette as one window pass. Its shape and slope select a build of the program,
 * while ratio, radius, intensity and centre stay uniforms that can change without another build.
 */
#include "gfx/fx/Vignette.h"

#include "gfx/fx/programs/Vignette.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

Vignette::Vignette() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::Vignette>()});
    // Every shape outside the list leaves the frame as it is.
    windowPassChoices = PassChoices({{"uType", "VIGNETTE_TYPE", 0, 6, -1}, {"uSlope", "VIGNETTE_SLOPE", 2, 16, {}}});
    // Seven labels for the shapes 0..6 of the choice above; a new shape needs a label here and a
    // higher upper bound there, or its value would be defined as -1.
    const std::vector<const char*> typeLabels{"Original", "New", "TV Style", "x1", "x2", "x3", "x4"};
    const glm::vec2 center(0.5f, 0.5f);
    setGlobalUniforms({
        {"uType", UniformType::int32, 0, UiData{0, 0, 0, UiWidget::combo, 0.0f, typeLabels}},
        {"uRatio", UniformType::float32, 1.0f, UiData{1.0f, 0.15f, 6.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uRadius", UniformType::float32, 2.0f, UiData{2.0f, -1.0f, 3.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uIntensity", UniformType::float32, 0.0f, UiData{0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uSlope", UniformType::int32, 2, UiData{2, 2, 16, UiWidget::sliderInt, 0.01f, {}}},
        {"uCenter", UniformType::vec2, center, UiData{center, 0.0f, 1.0f, UiWidget::sliderFloat2, 0.01f, {}}},
    });
}

void Vignette::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
