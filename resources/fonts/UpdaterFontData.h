#pragma once

// The updater's faces, Roboto Regular and Roboto Bold from Debian's fonts-roboto-unhinted,
// compiled in at build time; see resources/README.md.
extern const unsigned char roboto_regular_ttf[];
extern const int roboto_regular_ttf_size;
extern const unsigned char roboto_bold_ttf[];
extern const int roboto_bold_ttf_size;
