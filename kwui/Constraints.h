#pragma once

#include <algorithm>

namespace kwui {

// Handed down by a layout to a child's layout; pixels with every scale already applied.
struct Constraints {
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;

    // Plain float comparison, so a NaN never equals anything and forces a new layout.
    bool operator==(const Constraints& other) const = default;
};

} // namespace kwui

namespace kwui {

// min(max(value, low), high): the maximum wins when a minimum exceeds it.
inline float ClampToRange(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

} // namespace kwui
