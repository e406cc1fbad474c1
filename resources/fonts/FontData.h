#pragma once

// The overlay's faces, Roboto Bold Italic and Roboto Medium Italic from Debian's
// fonts-roboto-unhinted, compiled in at build time; see resources/README.md.
extern const unsigned char roboto_bold_italic_ttf[];
extern const int roboto_bold_italic_ttf_size;
extern const unsigned char roboto_medium_italic_ttf[];
extern const int roboto_medium_italic_ttf_size;
