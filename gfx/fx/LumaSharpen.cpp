/*
 * Sets up sharpening as one window pass with its controls. Unlike the pure colour effects it
 * leaves pixelByPixel false, so it does not count as an effect that a run's single program can
 * draw.
 */
#include "gfx/fx/LumaSharpen.h"

#include "gfx/fx/programs/LumaSharpen.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

LumaSharpen::LumaSharpen() : Effect(cName, colorEffectOutputParams) {
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::LumaSharpen>()});
    // The pattern's value counts these labels from 0, so the default 1 is "Normal"; reordering
    // them would change what stored values mean.
    const std::vector<const char*> patternLabels{"Fast", "Normal", "Wider", "Pyramid"};
    setGlobalUniforms({
        {"uStrength", UniformType::float32, 0.0f, UiData{0.0f, 0.0f, 3.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uClamp", UniformType::float32, 0.035f, UiData{0.035f, 0.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uPattern", UniformType::int32, 1, UiData{1, 0, 0, UiWidget::combo, 0.0f, patternLabels}},
        {"uOffsetBias", UniformType::float32, 1.0f, UiData{1.0f, 0.0f, 6.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uDebug", UniformType::boolean, false, UiData{false, false, true, UiWidget::checkbox, 0.01f, {}}},
    });
}

void LumaSharpen::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
