#pragma once

#include "gfx/shader/Shader.h"

#include <memory>
#include <string>

namespace gfx::fx {

// One step of an effect; derived effects dispatch on its name.
struct Pass {
    bool active = true;
    std::string name;
    std::shared_ptr<shader::Shader> shader;
};

} // namespace gfx::fx
