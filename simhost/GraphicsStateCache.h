#pragma once

#include <array>
#include <string>
#include <vector>

namespace simhost {

// The simulator's record of the fixed-function state XPLMSetGraphicsState sets and of the 2D
// texture bound on each unit through XPLMBindTexture2d. Like the simulator, it skips a change to a
// state it believes set, so a plug-in that changes that state with OpenGL behind it gets the
// simulator's drawing and its own later requests wrong; changedBehind names such states.
class GraphicsStateCache {
public:
    static constexpr int kFixedFunctionTextureUnits = 4;
    static constexpr int kTextureUnits = 8;

    struct State {
        int fog = 0;
        int textureUnits = 0;
        int lighting = 0;
        int alphaTesting = 0;
        int alphaBlending = 0;
        int depthTesting = 0;
        int depthWriting = 0;
    };

    // XPLMSetGraphicsState: what differs from the record is set and recorded.
    void set(const State& wanted);
    // The simulator's own drawing: everything is set, whatever the record says.
    void force(const State& wanted);
    // XPLMBindTexture2d: a bind already recorded on that unit is skipped. The active unit is kept.
    void bindTexture(int texture, int unit);
    // Nothing is believed any more: the next request sets everything (a new context).
    void forget();
    // What GL holds now is believed, once a change behind the record has been named.
    void believeWhatGlHolds();

    // Each recorded state whose GL value is not the one recorded, as "GL_BLEND (recorded 0, GL 1)".
    std::vector<std::string> changedBehind() const;

private:
    // -1 where nothing is recorded yet.
    std::array<int, 7> recorded = {-1, -1, -1, -1, -1, -1, -1};
    std::array<int, kTextureUnits> boundTextures = {-1, -1, -1, -1, -1, -1, -1, -1};
    void apply(const State& wanted, bool always);
};

} // namespace simhost
