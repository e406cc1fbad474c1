#pragma once

#include "gfx/GLFont.h"

#include <memory>

namespace korvid::ui {

// The overlay's two compiled-in faces, each made on first use and shared for the rest of the
// process. Only the simulator's main thread asks for them, so no lock.
class Fonts {
public:
    Fonts() = delete;

    // Roboto Bold Italic: the main bar's title and the hover face of clickable texts.
    static std::shared_ptr<GLFont> title();
    // Roboto Medium Italic: every other text of the overlay.
    static std::shared_ptr<GLFont> normal();

private:
    // A font that cannot be opened raises and leaves `font` empty, so the next call tries again.
    static std::shared_ptr<GLFont> madeOnce(std::shared_ptr<GLFont>& font, const unsigned char* data, int byteCount);

    static std::shared_ptr<GLFont> robotoBoldItalic;
    static std::shared_ptr<GLFont> robotoMediumItalic;
};

} // namespace korvid::ui
