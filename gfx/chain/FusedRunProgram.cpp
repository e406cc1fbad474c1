/*
 * Merges the fragment sources of several effects into one program and draws them with a single
 * full-screen quad. The constructor records each effect's program and variant, adds its source and
 * mirrors its uniforms under a prefixed name; draw then brings over changed values before it uses
 * the program. When merging or building fails, isValid() is false and draw must not be called.
 */
#include "gfx/chain/FusedRunProgram.h"

#include "XPLM.h"
#include "foundation/Logger.h"
#include "gfx/RenderParams.h"
#include "gfx/chain/FusedSource.h"
#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <algorithm>

namespace gfx::chain {

namespace {

constexpr const char* kFusedRunLogCategory = "FusedRun";

// These two are listed once, without a prefix, when the constructor starts its uniform list, so
// the effects' own copies are left out of the mirroring.
bool fedByProgram(shader::BuiltInVarRef builtIn) {
    return builtIn == shader::BuiltInVarRef::ndcNearClip || builtIn == shader::BuiltInVarRef::colorTexture;
}

std::string runName(EffectSpan run) {
    std::string name;
    for (const auto& effect : run) {
        name += (name.empty() ? "" : " + ") + effect->getName();
    }
    return name;
}

} // namespace

FusedRunProgram::FusedRunProgram(EffectSpan run) {
    FusedSource source;
    shader::UniformList uniforms{shader::Shader::builtInUniform(shader::BuiltInVarRef::ndcNearClip, 0),
                                 shader::Shader::builtInUniform(shader::BuiltInVarRef::colorTexture, 0)};
    for (std::size_t index = 0; index < run.size(); ++index) {
        const std::shared_ptr<shader::Shader>& passProgram = run[index]->getWindowPasses().front().shader;
        passPrograms.push_back(passProgram);
        passVariants.push_back(run[index]->windowPassVariant());
        // The source and the uniforms must get the same prefix, because the merged source renames
        // its declarations with it: uAmount of the second effect becomes k1_uAmount in both.
        const std::string prefix = "k" + std::to_string(index) + "_";
        if (!source.add(passProgram->getFragmentSource(), prefix, run[index]->windowPassDefinitions())) {
            logger::log(logger::Level::error, kFusedRunLogCategory,
                        "{} does not read its colour once at its own pixel; the run {} is drawn effect by effect",
                        run[index]->getName(), runName(run));
            return;
        }
        addUniformsOf(*passProgram, prefix, uniforms);
    }
    program = std::make_unique<shader::Shader>(
        "fused/" + runName(run), korvid::glsl::gfx::fx::shaders::color_effect_vert, source.text(), uniforms);
    if (!program->isValid()) {
        logger::log(logger::Level::error, kFusedRunLogCategory,
                    "the program of the run {} did not build (see above); its effects are drawn one by one",
                    runName(run));
    }
}

void FusedRunProgram::addUniformsOf(shader::Shader& passProgram, const std::string& prefix, shader::UniformList& list) {
    for (const auto& [name, uniform] : passProgram.getUniforms()) {
        if (!fedByProgram(uniform->builtIn)) {
            list.push_back(values.follow(uniform, prefix + name));
        }
    }
}

bool FusedRunProgram::drawsRun(EffectSpan run) const {
    if (run.size() != passPrograms.size()) {
        return false;
    }
    for (std::size_t index = 0; index < run.size(); ++index) {
        // The variant is compared besides the program, since an effect can keep its program while
        // its choices, and with them the definitions compiled into the merged source, change.
        if (run[index]->getWindowPasses().front().shader != passPrograms[index] ||
            run[index]->windowPassVariant() != passVariants[index]) {
            return false;
        }
    }
    return true;
}

bool FusedRunProgram::outlivedItsEffects() const {
    // A count of 1 means that this list holds the last reference. One effect program still held
    // elsewhere is enough to keep the merged program.
    return std::all_of(passPrograms.begin(), passPrograms.end(),
                       [](const std::shared_ptr<shader::Shader>& passProgram) { return passProgram.use_count() == 1; });
}

void FusedRunProgram::draw(const RenderParams& params) {
    // The effects must have updated their own programs before this, as EffectChain::drawRun has
    // them do, or the draw uses older values.
    values.copyChanged();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(params.renderObjects->drawFramebuffer));
    glViewport(0, 0, params.frameVariables->windowWidth, params.frameVariables->windowHeight);
    // No fog, one texture unit, no lighting, alpha test, blending, depth test or depth writes.
    XPLMSetGraphicsState(0, 1, 0, 0, 0, 0, 0);
    // Earlier effects wrote the texture this draw reads. Effects need a driver of GL 4.6, which has
    // the barrier; the check keeps an odd driver from calling through a null pointer.
    if (glTextureBarrier != nullptr) {
        glTextureBarrier();
    }
    program->use(&params);
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glUseProgram(0);
    glBindVertexArray(0);
}

} // namespace gfx::chain
