/*
 * Identifies this build; the update check compares buildNumber with the published number.
 */
#pragma once

namespace version {

inline constexpr const char* string = "1.0.5+10";
inline constexpr int buildNumber = 10;

} // namespace version
