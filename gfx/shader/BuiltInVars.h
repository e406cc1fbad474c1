#pragma once

#include "gfx/shader/BuiltInVarRef.h"
#include "gfx/shader/UniformValue.h"

namespace gfx {
struct RenderParams;
}

namespace gfx::shader {

class Shader;
struct Uniform;

// What the built-in uniform factory makes for one frame value, and how `use` feeds it.
struct BuiltInVar {
    BuiltInVarRef ref;
    // Null where the factory makes the placeholder.
    const char* uniformName;
    UniformType type;
    UniformValue initialValue;
    void (*feed)(Shader& shader, const Uniform& uniform, const RenderParams& params);
};

const BuiltInVar& builtInVar(BuiltInVarRef ref);

} // namespace gfx::shader
