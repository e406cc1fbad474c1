#pragma once

#include "kwui/Widget.h"

#include <memory>
#include <string>

class GLFont;

namespace kwui {

// A fixed text in one font, size and colour, as wide as its text whatever its constraints.
class Label : public virtual Widget {
public:
    Label(std::string text, std::shared_ptr<GLFont> font, int fontSize);

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;

    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<GLFont> font;
    std::string text;
    // Set by whoever replaces the text, so the next layout measures it again.
    bool textChanged = false;
    // At scale 1.
    int fontSize;

protected:
    bool preLayout(const Constraints& constraints, float parentScale) override;
    void updateSize(const Constraints& constraints) override;
    void postLayout(const Constraints& constraints, float parentScale) override;
};

} // namespace kwui
