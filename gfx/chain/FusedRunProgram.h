#pragma once

#include "gfx/chain/EffectRuns.h"
#include "gfx/shader/Shader.h"
#include "gfx/shader/UniformMirror.h"

#include <memory>
#include <vector>

namespace gfx::chain {

// The one program that draws a run of pixel-by-pixel effects, built from the effects' own
// fragment sources, each effect's uniforms under a prefix of its place in the run. The values
// stay with the effects' own programs, where the effect model and the control windows put them;
// each draw copies the ones that changed.
class FusedRunProgram {
public:
    // Every effect of the run joins runs (EffectRuns::joinsRun).
    explicit FusedRunProgram(EffectSpan run);
    FusedRunProgram(const FusedRunProgram&) = delete;
    FusedRunProgram& operator=(const FusedRunProgram&) = delete;

    bool isValid() const { return program && program->isValid(); }
    // Whether it is the program of exactly these effects, in this order, with the same build of
    // each effect's source.
    bool drawsRun(EffectSpan run) const;
    // Whether every effect it was built for is gone.
    bool outlivedItsEffects() const;
    // Draws the run over the whole frame into the frame's draw target; the colour copy may be the
    // same texture.
    void draw(const RenderParams& params);

private:
    void addUniformsOf(shader::Shader& passProgram, const std::string& prefix, shader::UniformList& list);

    // Also keeps the effects' programs alive, so that no other program can take their address.
    std::vector<std::shared_ptr<shader::Shader>> passPrograms;
    std::vector<int> passVariants;
    shader::UniformMirror values;
    std::unique_ptr<shader::Shader> program;
};

} // namespace gfx::chain
