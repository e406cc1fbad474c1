#pragma once

#include "gfx/shader/UniformValue.h"

#include <string>

namespace gfx::fx {

// An effect-level value that the effect's own code reads; no shader sees it.
struct Var {
    std::string name;
    UniformValue value;
    shader::UiData uiData;
    std::string text;
};

} // namespace gfx::fx
