// Saves the whole screen of an X display as a PNG, so demo.sh can show what the updater drew
// under Xvfb without further tools.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fmt/format.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Exits with 2 for a wrong argument count, 1 when the display, the image or the output file fails,
// and 0 once the PNG is written.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fmt::print(stderr, "usage: updater_demo_snapshot OUTPUT.png [WIDTH HEIGHT] (uses $DISPLAY; the size crops from the top left)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fmt::print(stderr, "updater_demo_snapshot: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (argc == 4) {
        // The size can only shrink, because XGetImage rejects an area that reaches beyond the
        // screen.
        attributes.width = std::min(attributes.width, std::atoi(argv[2]));
        attributes.height = std::min(attributes.height, std::atoi(argv[3]));
    }
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        XCloseDisplay(display);
        return 1;
    }
    // Three bytes a pixel, rows without padding. The cast comes first so the product is not
    // computed in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // At width 100, the pixel x = 5, y = 2 starts at byte (200 + 5) * 3 = 615.
            unsigned char* out = &pixels[(static_cast<std::size_t>(y) * attributes.width + x) * 3];
            // The shifts rely on red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x336699 becomes 0x33, 0x66, 0x99.
            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    }
    // The pixels are copied by now, so the image and connection can go before the file is written.
    XDestroyImage(image);
    XCloseDisplay(display);
    return stbi_write_png(argv[1], attributes.width, attributes.height, 3, pixels.data(), attributes.width * 3) != 0 ? 0 : 1;
}
