/*
 * Sets up film grain as a single window pass whose strength, variance and mean are uniforms, while
 * the signal-to-noise ratio selects a build of the program.
 */
#include "gfx/fx/FilmGrain.h"

#include "gfx/fx/programs/FilmGrain.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

FilmGrain::FilmGrain() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::FilmGrain>()});
    // The range 0..16 gives 17 builds plus one number for values outside it. A stored 20 is
    // defined as 16, the nearer end.
    windowPassChoices = PassChoices({{"uSignalToNoiseRatio", "GRAIN_SIGNAL_TO_NOISE", 0, 16, {}}});
    setGlobalUniforms({
        {"uIntensity", UniformType::float32, 0.0f, UiData{0.0f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uVariance", UniformType::float32, 0.4f, UiData{0.4f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uMean", UniformType::float32, 0.5f, UiData{0.5f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uSignalToNoiseRatio", UniformType::int32, 2, UiData{2, 0, 16, UiWidget::sliderInt, 0.01f, {}}},
    });
}

void FilmGrain::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
