#pragma once

#include "gfx/fx/PassChoices.h"
#include "gfx/shader/Shader.h"
#include "gfx/shader/UniformMirror.h"

#include <memory>
#include <vector>

namespace gfx::fx {

// An effect's window pass program built for each combination of its choices, with the choices as
// definitions, the first time it is drawn, then kept: the arithmetic a run's program compiles for
// the effect, so that both draw the same pixels, and no pixel makes a choice.
class ChoiceBuilds {
public:
    // The build for the pass program's current values, fed those values; the pass program itself
    // without choices, or where the build did not compile.
    shader::Shader& programFor(shader::Shader& passProgram, const PassChoices& choices);

private:
    struct Build {
        std::unique_ptr<shader::Shader> program;
        shader::UniformMirror values;
    };

    static std::unique_ptr<shader::Shader> made(shader::Shader& passProgram, const PassChoices& choices,
                                                int variant, shader::UniformMirror& values);

    std::vector<Build> builds;
};

} // namespace gfx::fx
