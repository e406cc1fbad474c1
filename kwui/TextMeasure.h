#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <string>

class GLFont;

namespace kwui {

// The pixel size text is drawn at: the base size times the scale, truncated.
int ScaledPixelSize(int fontSize, float scale);

// Width: the sum of the glyphs' advances in the atlas of the scaled size (glyphs the atlas lacks
// are added; one that cannot be loaded adds nothing). Height: the scaled pixel size.
glm::vec2 MeasureText(GLFont& font, const std::string& text, int fontSize, float scale);

} // namespace kwui
