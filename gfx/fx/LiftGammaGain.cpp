#include "gfx/fx/LiftGammaGain.h"

#include "gfx/fx/programs/LiftGammaGain.h"

#include <array>
#include <cmath>
#include <limits>

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;

namespace {

// Shared by every instance and kept across chain rebuilds, so a rebuilt effect whose scalars
// differ from the last ones seen sets its vectors from them on its first frame.
float lastLift = 1.0f;
float lastGamma = 1.0f;
float lastGain = 1.0f;

struct ScalarTransfer {
    const char* varName;
    const char* uniformName;
    float* lastSeen;
};

const std::array<ScalarTransfer, 3> transfers{{
    {"Lift", "uRGB_Lift", &lastLift},
    {"Gamma", "uRGB_Gamma", &lastGamma},
    {"Gain", "uRGB_Gain", &lastGain},
}};

UiData scalarUi() {
    return UiData{1.0f, 0.0f, 2.0f, UiWidget::sliderFloat, 0.01f, {}};
}

UiData vectorUi() {
    return UiData{glm::vec3(1.0f), 0.0f, 2.0f, UiWidget::sliderFloat3, 0.01f, {}};
}

} // namespace

LiftGammaGain::LiftGammaGain() : Effect(cName, colorEffectOutputParams) {
    pixelByPixel = true;
    windowPasses.push_back({true, "Process", std::make_shared<shader::sweetfx::LiftGammaGain>()});
    setVars({{"Lift", 1.0f, scalarUi(), ""}, {"Gamma", 1.0f, scalarUi(), ""}, {"Gain", 1.0f, scalarUi(), ""}});
    setGlobalUniforms({
        {"uRGB_Lift", UniformType::vec3, glm::vec3(1.0f), vectorUi()},
        {"uRGB_Gamma", UniformType::vec3, glm::vec3(1.0f), vectorUi()},
        {"uRGB_Gain", UniformType::vec3, glm::vec3(1.0f), vectorUi()},
    });
}

void LiftGammaGain::onWindowPass(const RenderParams& params, Pass& pass) {
    updatePassValues();
    drawFullScreenPass(params, pass);
}

void LiftGammaGain::updatePassValues() {
    for (const ScalarTransfer& transfer : transfers) {
        // A preset may have stored another numeric alternative; a non-number changes nothing.
        const std::optional<float> scalar = shader::numericAs<float>(vars.at(transfer.varName).value);
        if (!scalar || std::abs(*transfer.lastSeen - *scalar) <= std::numeric_limits<float>::epsilon()) {
            continue;
        }
        GlobalUniform& vector = globalUniforms.at(transfer.uniformName);
        vector.value = glm::vec3(*scalar);
        *transfer.lastSeen = *scalar;
        vector.push();
    }
}

} // namespace gfx::fx
