/*
 * Sets up the saturation effect as one window pass with an amount, a weighting mode and custom
 * weights. The mode stays an ordinary uniform, not a build choice, so changing it needs no other
 * program.
 */
#include "gfx/fx/Saturation.h"

#include "gfx/fx/programs/Saturation.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

namespace {

// In the order of the shader's weight table.
const std::vector<const char*> coefficientModeLabels{"Custom",           "Luminosity/sRGB Monitor/Modern TV",
                                                     "Equal weight",     "Agfa 200X",
                                                     "Agfapan 25",       "Agfapan 100",
                                                     "Agfapan 400",      "Ilford Delta 100",
                                                     "Ilford Delta 400", "Ilford Delta 400 Pro & 3200",
                                                     "Ilford FP4",       "Ilford HP5",
                                                     "Ilford Pan F",     "Ilford SFX",
                                                     "Ilford XP2 Super", "Kodak Tmax 100",
                                                     "Kodak Tmax 400",   "Kodak Tri-X"};

} // namespace

Saturation::Saturation() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::Saturation>()});
    // The custom weights start at these luminosity values, which add up to 1, so a grey pixel
    // keeps its level under them.
    const glm::vec3 luminosity(0.2125f, 0.7154f, 0.0721f);
    // Each default is given twice: the first is the starting value, the one in UiData is what
    // resetValues() restores. Keep the two equal, or a reset would differ from a fresh effect.
    setGlobalUniforms({
        {"uAdjustment", UniformType::float32, 1.0f, UiData{1.0f, 0.0f, 2.0f, UiWidget::sliderFloat, 0.01f, {}}},
        {"uCustomCoefficient", UniformType::vec3, luminosity,
         UiData{luminosity, 0.0f, 1.0f, UiWidget::colorPicker3, 0.01f, {}}},
        {"uCoefficientMode", UniformType::int32, 1, UiData{1, 0, 0, UiWidget::combo, 0.0f, coefficientModeLabels}},
    });
}

void Saturation::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
