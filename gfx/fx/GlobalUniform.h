#pragma once

#include "gfx/shader/Uniform.h"
#include "gfx/shader/UniformValue.h"

#include <memory>
#include <string>
#include <vector>

namespace gfx::fx {

// An effect-level value that drives the same-named, same-typed uniforms of the effect's programs.
struct GlobalUniform {
    GlobalUniform(std::string name, shader::UniformType type, UniformValue value, shader::UiData uiData);

    // Copies the value into every linked uniform and marks it for upload.
    void push();

    std::string name;
    shader::UniformType type;
    UniformValue value;
    shader::UiData uiData;
    std::vector<std::shared_ptr<shader::Uniform>> linkedUniforms;
};

} // namespace gfx::fx
