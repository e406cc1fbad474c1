#pragma once

#include "kwui/Widget.h"

#include <memory>
#include <string>

class GLFont;

namespace kwui {

// A fixed text in one font, size and colour, as wide as its text whatever its constraints, or cut
// to its maximum width when it has one.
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
    // Unscaled pixels; 0 means no limit. A wider text is cut to fit, ending in "…".
    float maxWidth = 0.0f;

protected:
    bool preLayout(const Constraints& constraints, float parentScale) override;
    void updateSize(const Constraints& constraints) override;
    void postLayout(const Constraints& constraints, float parentScale) override;
    // The text in the given face as it fits the maximum width.
    std::string cutText(GLFont& face, int faceSize) const;
    // Sets the text drawn from now on and measures it in the current face.
    void show(std::string fitted);
    const std::string& drawnText() const { return maxWidth > 0.0f ? shownText : text; }

private:
    // The text as the last layout cut it.
    std::string shownText;
};

} // namespace kwui
