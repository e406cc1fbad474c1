#pragma once

namespace gfx::shader {

// Uniform names the UI programs share with the code that sets them.
inline constexpr const char* textureUniformName = "uTexture";
inline constexpr const char* colorUniformName = "uColor";
inline constexpr const char* mvpUniformName = "uMvp";

} // namespace gfx::shader
