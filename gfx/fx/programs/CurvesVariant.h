#pragma once

#include "gfx/shader/Shader.h"

#include <string>

namespace gfx::shader::sweetfx {

// The contrast curves' program built for one mode and one formula: the same computation as
// `Curves`, without the choice every pixel makes there. Only the blend amount is a uniform.
class CurvesVariant : public Shader {
public:
    // A mode of 2 is "Both"; a formula of -1 leaves the value unchanged, as every formula outside
    // 0 to 10 does.
    CurvesVariant(int mode, int formula);

    // The definitions put before the curves' source for that mode and formula.
    static std::string definitions(int mode, int formula);
};

} // namespace gfx::shader::sweetfx
