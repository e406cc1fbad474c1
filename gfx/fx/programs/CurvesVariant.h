#pragma once

#include "gfx/shader/Shader.h"

#include <string>

namespace gfx::shader::sweetfx {

// The contrast curves' program built for one mode and one formula: the same computation as
// `Curves`, without the choice every pixel makes there. Only the blend amount is a uniform.
class CurvesVariant : public Shader {
public:
    // `definitions` fix the mode and the formula; `variant` numbers that choice.
    CurvesVariant(int variant, const std::string& definitions);
};

} // namespace gfx::shader::sweetfx
