/*
 * Applies fixed-function state and 2D texture binds to GL and remembers the values, so that a
 * repeated request is not sent again. One table ties each recorded slot to its field in State and
 * its GL capability; the texture-unit count and the depth mask have functions of their own.
 * apply() writes GL and the record together, and changedBehind() later compares the two. A slot of
 * -1 is unknown: it is neither checked nor allowed to suppress a request.
 */
#include "simhost/GraphicsStateCache.h"

#include <GL/glew.h>

#include <fmt/format.h>

namespace simhost {

namespace {

void setCapability(GLenum capability, bool enabled) {
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Enables the units below count and disables the rest of the four: a count of 2 turns units 0 and
// 1 on and units 2 and 3 off. The enable belongs to the active unit, so that one is switched and
// then restored.
void setTextureUnits(int count) {
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < GraphicsStateCache::kFixedFunctionTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        setCapability(GL_TEXTURE_2D, unit < count);
    }
    glActiveTexture(static_cast<GLenum>(active));
}

// The active unit is switched for the query and put back, so that checking does not itself change
// GL state.
bool isEnabledOnUnit(GLenum capability, int unit) {
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    const bool enabled = glIsEnabled(capability) == GL_TRUE;
    glActiveTexture(static_cast<GLenum>(active));
    return enabled;
}

GLint textureOnUnit(int unit) {
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glActiveTexture(static_cast<GLenum>(active));
    return texture;
}

bool depthWritesOn() {
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}

// The states XPLMSetGraphicsState owns, in its argument order, with how each is set and read.
struct OwnedState {
    const char* name;
    int GraphicsStateCache::State::*value;
    GLenum capability; // 0: set and read by the functions below
};

// The row number is also the index into recorded, so the order, the length of 7 and the two row
// constants below have to change together.
constexpr std::array<OwnedState, 7> kOwnedStates{{
    {"GL_FOG", &GraphicsStateCache::State::fog, GL_FOG},
    {"GL_TEXTURE_2D (texture units)", &GraphicsStateCache::State::textureUnits, 0},
    {"GL_LIGHTING", &GraphicsStateCache::State::lighting, GL_LIGHTING},
    {"GL_ALPHA_TEST", &GraphicsStateCache::State::alphaTesting, GL_ALPHA_TEST},
    {"GL_BLEND", &GraphicsStateCache::State::alphaBlending, GL_BLEND},
    {"GL_DEPTH_TEST", &GraphicsStateCache::State::depthTesting, GL_DEPTH_TEST},
    {"GL_DEPTH_WRITEMASK", &GraphicsStateCache::State::depthWriting, 0},
}};

constexpr std::size_t kTextureUnitsRow = 1;
constexpr std::size_t kDepthWritesRow = 6;

void applyOwned(std::size_t row, int value) {
    if (row == kTextureUnitsRow) {
        setTextureUnits(value);
    } else if (row == kDepthWritesRow) {
        glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
    } else {
        setCapability(kOwnedStates[row].capability, value != 0);
    }
}

// The GL value in the form recorded: on/off, or for the texture units whether each recorded
// unit's enable matches (the recorded count when it does).
int readOwned(std::size_t row, int recordedValue) {
    if (row == kTextureUnitsRow) {
        for (int unit = 0; unit < GraphicsStateCache::kFixedFunctionTextureUnits; ++unit) {
            // A recorded count of 2 matches only if units 0 and 1 are on and units 2 and 3 are
            // off. Another pattern answers -2, which stays apart from the -1 of an unknown slot.
            if (isEnabledOnUnit(GL_TEXTURE_2D, unit) != (unit < recordedValue)) {
                return -2;
            }
        }
        return recordedValue;
    }
    if (row == kDepthWritesRow) {
        return depthWritesOn() ? 1 : 0;
    }
    return glIsEnabled(kOwnedStates[row].capability) == GL_TRUE ? 1 : 0;
}

} // namespace

void GraphicsStateCache::apply(const State& wanted, bool always) {
    for (std::size_t row = 0; row < kOwnedStates.size(); ++row) {
        int value = wanted.*kOwnedStates[row].value;
        if (row != kTextureUnitsRow) {
            // On/off values are reduced to 0 or 1, the form readOwned() returns; a request of 5
            // recorded as 5 would later differ from GL's 1 and be named as a change. The
            // texture-unit count keeps its number.
            value = value != 0 ? 1 : 0;
        }
        // An unknown on/off slot holds -1, which equals neither 0 nor 1, so the first request
        // after forget() reaches GL.
        if (always || recorded[row] != value) {
            applyOwned(row, value);
            recorded[row] = value;
        }
    }
}

void GraphicsStateCache::set(const State& wanted) {
    apply(wanted, false);
}

void GraphicsStateCache::force(const State& wanted) {
    apply(wanted, true);
}

void GraphicsStateCache::bindTexture(int texture, int unit) {
    // A unit outside 0 to 7 is bound on each request and never recorded.
    const bool tracked = unit >= 0 && unit < kTextureUnits;
    if (tracked && boundTextures[unit] == texture) {
        return;
    }
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(active));
    if (tracked) {
        boundTextures[unit] = texture;
    }
}

void GraphicsStateCache::forget() {
    recorded.fill(-1);
    boundTextures.fill(-1);
}

// Unknown slots stay unknown. A pattern of texture units that does not fit the recorded count
// becomes -1, so the next request sets all four units again.
void GraphicsStateCache::believeWhatGlHolds() {
    for (std::size_t row = 0; row < kOwnedStates.size(); ++row) {
        if (recorded[row] >= 0) {
            const int actual = readOwned(row, recorded[row]);
            recorded[row] = actual == -2 ? -1 : actual;
        }
    }
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        if (boundTextures[unit] >= 0) {
            boundTextures[unit] = textureOnUnit(unit);
        }
    }
}

// Only reads: the record is left as it is, so the same changes are named again until
// believeWhatGlHolds() or a new request brings the two together.
std::vector<std::string> GraphicsStateCache::changedBehind() const {
    std::vector<std::string> changed;
    for (std::size_t row = 0; row < kOwnedStates.size(); ++row) {
        if (recorded[row] < 0) {
            continue;
        }
        const int actual = readOwned(row, recorded[row]);
        if (actual != recorded[row]) {
            changed.push_back(fmt::format("{} behind XPLMSetGraphicsState (recorded {}, GL {})", kOwnedStates[row].name,
                                          recorded[row], actual == -2 ? "other units" : std::to_string(actual)));
        }
    }
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        if (boundTextures[unit] < 0) {
            continue;
        }
        const GLint actual = textureOnUnit(unit);
        if (actual != boundTextures[unit]) {
            changed.push_back(
                fmt::format("GL_TEXTURE_BINDING_2D of unit {} behind XPLMBindTexture2d (recorded {}, GL {})", unit,
                            boundTextures[unit], actual));
        }
    }
    return changed;
}

} // namespace simhost
