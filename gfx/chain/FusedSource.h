#pragma once

#include <string>
#include <string_view>

namespace gfx::chain {

// The fragment source of one program drawing a run of pixel-by-pixel effects: each effect's own
// source becomes a function that takes the colour and gives it back, its names prefixed so that
// the effects' uniforms, constants and functions do not clash; the program reads the pixel once
// and calls the functions in order.
class FusedSource {
public:
    // The colour every effect reads and writes.
    static constexpr std::string_view colourSample = "texture(uColorTexture, pTexCoords)";

    // Appends an effect's source under `prefix`, `definitions` before it. Adds nothing and returns
    // false for a source that does not read the colour exactly once at its own pixel, or has no main.
    bool add(std::string_view fragmentSource, const std::string& prefix, const std::string& definitions = {});
    std::string text() const;

private:
    std::string functions;
    std::string calls;
};

} // namespace gfx::chain
