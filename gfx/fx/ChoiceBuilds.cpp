/*
 * Picks the program that draws a pass by turning the current choice values into a variant number
 * and building that variant on first use. The remaining uniforms follow those of the pass program,
 * and changed values are copied before a build is handed out.
 */
#include "gfx/fx/ChoiceBuilds.h"

#include "gfx/shader/SourceDefinitions.h"

#include <fmt/format.h>

namespace gfx::fx {

shader::Shader& ChoiceBuilds::programFor(shader::Shader& passProgram, const PassChoices& choices) {
    if (choices.empty()) {
        return passProgram;
    }
    if (builds.empty()) {
        builds.resize(choices.variantCount());
    }
    const int variant = choices.variant(passProgram);
    Build& build = builds[variant];
    if (!build.program) {
        build.program = made(passProgram, choices, variant, build.values);
    }
    // A failed build stays in its slot, so it is not compiled again on the next frame.
    if (!build.program->isValid()) {
        return passProgram;
    }
    build.values.copyChanged();
    return *build.program;
}

std::unique_ptr<shader::Shader> ChoiceBuilds::made(shader::Shader& passProgram, const PassChoices& choices,
                                                   int variant, shader::UniformMirror& values) {
    shader::UniformList uniforms;
    for (const auto& [name, uniform] : passProgram.getUniforms()) {
        // A choice is compiled in as a definition, so the build has no uniform to feed for it.
        if (!choices.chooses(name)) {
            uniforms.push_back(values.follow(uniform, name));
        }
    }
    return std::make_unique<shader::Shader>(
        fmt::format("{}/{}", passProgram.getName(), variant), passProgram.getVertexSource(),
        shader::withDefinitions(passProgram.getFragmentSource(), choices.definitions(passProgram)), uniforms);
}

} // namespace gfx::fx
