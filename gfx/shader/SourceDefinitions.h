#pragma once

#include <string>
#include <string_view>

namespace gfx::shader {

// The source with preprocessor definitions put right after its "#version" line, which must stay
// first.
std::string withDefinitions(std::string_view source, std::string_view definitions);

} // namespace gfx::shader
