/*
 * Sets up a single full-screen contrast pass whose mode and formula are integer settings shown as
 * combos. Those two integers also choose the program variant, while the contrast amount stays an
 * ordinary slider value. Drawing goes through the shared pass helper.
 */
#include "gfx/fx/Curves.h"

#include "gfx/fx/programs/Curves.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

Curves::Curves() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::Curves>()});
    // "Luma", "Chroma" and any other mode ("Both"); the eleven formulas and any other (unchanged).
    windowPassChoices = PassChoices({{"uMode", "CURVE_MODE", 0, 1, 2}, {"uFormula", "CURVE_FORMULA", 0, 10, -1}});
    // A combo stores the position of the chosen label, so the order here must match the numbers
    // the program tests. Formula 4, the default, is the fifth label, "Simplified Catmull-Rom
    // (0,0,1,1)"; inserting a label before it would make the same number show another name.
    const std::vector<const char*> modeLabels{"Luma", "Chroma", "Both"};
    const std::vector<const char*> formulaLabels{"Sine",
                                                 "Abs split",
                                                 "Smoothstep",
                                                 "Exp formula",
                                                 "Simplified Catmull-Rom (0,0,1,1)",
                                                 "Perlins Smootherstep",
                                                 "Abs add",
                                                 "Technicolor Cinestyle",
                                                 "Parabola",
                                                 "Half-circles",
                                                 "Polynomial split"};
    setGlobalUniforms({
        {"uMode", UniformType::int32, 2, UiData{2, 0, 0, UiWidget::combo, 0.0f, modeLabels}},
        {"uFormula", UniformType::int32, 4, UiData{4, 0, 0, UiWidget::combo, 0.0f, formulaLabels}},
        {"uContrast", UniformType::float32, 0.0f, UiData{0.0f, -1.0f, 1.0f, UiWidget::sliderFloat, 0.01f, {}}},
    });
}

void Curves::onWindowPass(const RenderParams& params, Pass& pass) {
    drawFullScreenPass(params, pass);
}

} // namespace gfx::fx
