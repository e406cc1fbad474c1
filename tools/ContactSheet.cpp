// korvid_contact_sheet OUTPUT.png COLUMNS TILE-WIDTH PICTURE.png...
// Lays pictures of one size out in rows of COLUMNS, each scaled down to TILE-WIDTH pixels wide by
// averaging the pixels it covers, with a white gap between them: `./korvid demo` makes the README's
// picture of the presets this way.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// In pixels, between neighbouring tiles only; the sheet has no outer border.
constexpr int kGap = 4;

struct Picture {
    int width = 0;
    int height = 0;
    // Rows from the top without padding: a channel of pixel (x, y) is at (y * width + x) * 3 +
    // channel.
    std::vector<std::uint8_t> rgb;
};

bool load(const char* file, Picture& picture) {
    int channels = 0;
    // The 3 makes stb_image convert each file to RGB, whatever it holds; channels receives the
    // file's own count and is not used.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> data(
        stbi_load(file, &picture.width, &picture.height, &channels, 3), &stbi_image_free);
    if (!data) {
        std::cerr << "korvid_contact_sheet: cannot read " << file << ": " << stbi_failure_reason() << '\n';
        return false;
    }
    picture.rgb.assign(data.get(), data.get() + std::size_t(picture.width) * picture.height * 3);
    return true;
}

// Each tile pixel is the mean of the source pixels it covers.
void drawScaled(const Picture& source, Picture& sheet, int left, int top, int width, int height) {
    for (int y = 0; y < height; ++y) {
        // Neighbouring spans meet without gap or overlap: 10 source rows on 4 tile rows give 0-2,
        // 2-5, 5-7 and 7-10, ends excluded. The max keeps a span at least one row high when the
        // tile is larger than the source, so count is never zero.
        const int y0 = y * source.height / height, y1 = std::max(y0 + 1, (y + 1) * source.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * source.width / width, x1 = std::max(x0 + 1, (x + 1) * source.width / width);
            for (int channel = 0; channel < 3; ++channel) {
                unsigned sum = 0;
                for (int sy = y0; sy < y1; ++sy) {
                    for (int sx = x0; sx < x1; ++sx) {
                        sum += source.rgb[(std::size_t(sy) * source.width + sx) * 3 + channel];
                    }
                }
                const unsigned count = unsigned((y1 - y0) * (x1 - x0));
                // Adding half of count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) /
                // 4 = 2, not 1.
                sheet.rgb[(std::size_t(top + y) * sheet.width + left + x) * 3 + channel] =
                    std::uint8_t((sum + count / 2) / count);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: korvid_contact_sheet OUTPUT.png COLUMNS TILE-WIDTH PICTURE.png...\n";
        return 2;
    }
    const int columns = std::atoi(argv[2]);
    const int tileWidth = std::atoi(argv[3]);
    // atoi gives 0 for text that is no number, so that is refused here too.
    if (columns <= 0 || tileWidth <= 0) {
        std::cerr << "korvid_contact_sheet: COLUMNS and TILE-WIDTH must be positive numbers\n";
        return 2;
    }
    std::vector<Picture> pictures(std::size_t(argc - 4));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!load(argv[4 + i], pictures[i])) {
            return 1;
        }
        // One tile height, taken from the first picture, serves the whole sheet.
        if (pictures[i].width != pictures[0].width || pictures[i].height != pictures[0].height) {
            std::cerr << "korvid_contact_sheet: " << argv[4 + i] << " is not the size of " << argv[4] << '\n';
            return 1;
        }
    }
    // Keeps the proportions, rounded down: 1920 x 1080 at tile width 480 gives 270.
    const int tileHeight = tileWidth * pictures[0].height / pictures[0].width;
    // Rounds up so a part-filled last row counts: 7 pictures in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    Picture sheet;
    sheet.width = columns * tileWidth + (columns - 1) * kGap;
    sheet.height = rows * tileHeight + (rows - 1) * kGap;
    // Starts all white; the gaps and the unused cells of the last row are never drawn over.
    sheet.rgb.assign(std::size_t(sheet.width) * sheet.height * 3, 255);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int column = int(i) % columns, row = int(i) / columns;
        drawScaled(pictures[i], sheet, column * (tileWidth + kGap), row * (tileHeight + kGap), tileWidth, tileHeight);
    }
    stbi_write_png_compression_level = 9;
    if (stbi_write_png(argv[1], sheet.width, sheet.height, 3, sheet.rgb.data(), sheet.width * 3) == 0) {
        std::cerr << "korvid_contact_sheet: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
