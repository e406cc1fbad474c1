#include "gfx/fx/Curves.h"

#include "gfx/fx/programs/Curves.h"
#include "gfx/fx/programs/CurvesVariant.h"

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

Curves::Curves() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::Curves>()});
    // "Luma", "Chroma" and any other mode ("Both"); the eleven formulas and any other (unchanged).
    windowPassChoices = PassChoices({{"uMode", "CURVE_MODE", 0, 1, 2}, {"uFormula", "CURVE_FORMULA", 0, 10, -1}});
    variants.resize(windowPassChoices.variantCount());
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
    drawFullScreenPass(params, programFor(pass));
}

shader::Shader& Curves::programFor(Pass& pass) {
    auto& uniforms = pass.shader->getUniforms();
    const int number = windowPassVariant();
    std::shared_ptr<shader::Shader>& variant = variants[number];
    const bool made = !variant;
    if (made) {
        variant = std::make_shared<shader::sweetfx::CurvesVariant>(number, windowPassDefinitions());
    }
    // A variant that did not build leaves the choice to the pass's own program.
    if (!variant->isValid()) {
        return *pass.shader;
    }
    // Uploaded only when it changed: each variant keeps the value it was last drawn with.
    shader::Uniform& contrast = *variant->getUniforms().at("uContrast");
    const UniformValue& wanted = uniforms.at("uContrast")->value;
    if (made || contrast.value != wanted) {
        contrast.value = wanted;
        contrast.dirty = true;
    }
    return *variant;
}

} // namespace gfx::fx
