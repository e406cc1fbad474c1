#pragma once

#include "gfx/shader/BuiltInVarRef.h"
#include "gfx/shader/UniformValue.h"

#include <memory>
#include <optional>
#include <string>

namespace gfx::shader {

// One named uniform of one program, shared with the effect model and the control windows.
// A new uniform is clean: its value reaches the program only once it is set or marked dirty.
struct Uniform {
    Uniform(const char* name, UniformType type, UniformValue value, bool linkable, int textureUnit = 0,
            std::optional<UiData> uiData = std::nullopt);

    std::string name;
    UniformType type;
    UniformValue value;
    int textureUnit = 0;
    std::optional<UiData> uiData;
    BuiltInVarRef builtIn = BuiltInVarRef::none;
    bool linkable = false;
    int location = 0;
    bool dirty = false;
};

std::shared_ptr<Uniform> makeUniform(const char* name, UniformType type, UniformValue value, bool linkable,
                                     int textureUnit = 0, std::optional<UiData> uiData = std::nullopt);

} // namespace gfx::shader
