#pragma once

// The overlay's icons, PNGs drawn at build time by resources/icons/GenerateIcons.cpp: RGBA8 with
// white colour everywhere and the shape in the alpha channel, so any tint shows without a fringe.
extern const unsigned char presets_01_png[];
extern const int presets_01_png_size;
extern const unsigned char depth_of_field_10_png[];
extern const int depth_of_field_10_png_size;
extern const unsigned char field_of_view_02_png[];
extern const int field_of_view_02_png_size;
extern const unsigned char colors_02_png[];
extern const int colors_02_png_size;
extern const unsigned char effects_01_png[];
extern const int effects_01_png_size;
extern const unsigned char target_png[];
extern const int target_png_size;
extern const unsigned char ok_png[];
extern const int ok_png_size;
extern const unsigned char cancel_png[];
extern const int cancel_png_size;

namespace korvid::icons {

// Width and height in pixels: the panel and button icons, and the target button's crosshair.
inline constexpr int iconSize = 64;
inline constexpr int targetIconSize = 256;

} // namespace korvid::icons
