#pragma once

#include "gfx/shader/Shader.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"

namespace gfx::shader::cinematic_dof {

// The near-plane bokeh disc over the far-blurred image, with the alpha that lays it over the rest;
// drawn at half size.
class NearBokehBlur : public Shader {
public:
    explicit NearBokehBlur(TapLevel level = TapLevel::oneForTheDraw);

    // Its two inputs, by the names the pass routing sets them with.
    static constexpr const char* uCoCBlurTexture = cinematic_dof::uCoCBlurTexture;
    static constexpr const char* uBokehBlurTexture = cinematic_dof::uBokehBlurTexture;
};

} // namespace gfx::shader::cinematic_dof
