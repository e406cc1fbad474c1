/*
 * Declares the film grain program, which is constructed without arguments.
 */
#pragma once

#include "gfx/shader/Shader.h"

namespace gfx::shader::sweetfx {

class FilmGrain : public Shader {
public:
    FilmGrain();
};

} // namespace gfx::shader::sweetfx
