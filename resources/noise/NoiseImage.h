#pragma once

// The depth of field's dither noise, a PNG made at build time by resources/noise/GenerateNoise.cpp.
extern const unsigned char monochrome_gaussnoise_png[];
extern const int monochrome_gaussnoise_png_size;
