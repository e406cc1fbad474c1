#pragma once

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/shader/Shader.h"

namespace gfx::shader::cinematic_dof {

// The far-plane bokeh disc with highlight boosting and anamorphic shapes; drawn at half size.
class BokehBlur : public Shader {
public:
    explicit BokehBlur(TapLevel level = TapLevel::oneForTheDraw);
};

} // namespace gfx::shader::cinematic_dof
