// Draws the overlay's eight icons as RGBA8 PNGs, white everywhere with the shape in the alpha
// channel, and a sheet of all eight tinted as the overlay shows them, for a person to look at.
// Usage: korvid_icon_generator OUTPUT_FOLDER SHEET.png
// writes OUTPUT_FOLDER/<name>.png for every icon below.

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "resources/icons/Icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// Shapes live in the unit square, x to the right and y downward like the rows of a PNG.
struct Point {
    double x;
    double y;
};

using Shape = std::function<bool(Point)>;

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Shape disc(Point centre, double radius) {
    return [=](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) <= radius; };
}

Shape ring(Point centre, double inner, double outer) {
    return [=](Point p) {
        const double distance = std::hypot(p.x - centre.x, p.y - centre.y);
        return distance >= inner && distance <= outer;
    };
}

// A ring between two angles in degrees, measured from the x axis towards y (downward).
Shape arc(Point centre, double inner, double outer, double fromDegrees, double toDegrees) {
    return [=](Point p) {
        const double degrees = std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / pi;
        return ring(centre, inner, outer)(p) && degrees >= fromDegrees && degrees <= toDegrees;
    };
}

// A stroke with round ends.
Shape line(Point from, Point to, double halfWidth) {
    return [=](Point p) { return distanceToSegment(p, from, to) <= halfWidth; };
}

// Even-odd rule, so concave outlines such as stars work.
Shape polygon(std::vector<Point> corners) {
    return [corners = std::move(corners)](Point p) {
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point a = corners[i];
            const Point b = corners[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
        return inside;
    };
}

std::vector<Point> regularCorners(Point centre, double radius, int count, double startDegrees) {
    std::vector<Point> corners;
    for (int i = 0; i < count; ++i) {
        const double angle = (startDegrees + 360.0 * i / count) * pi / 180.0;
        corners.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return corners;
}

// Four long points on the axes, four short ones on the diagonals.
Shape sparkle(Point centre, double outer, double inner) {
    std::vector<Point> corners;
    for (int i = 0; i < 8; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = i * pi / 4.0;
        corners.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return polygon(std::move(corners));
}

Shape unite(std::vector<Shape> parts) {
    return [parts = std::move(parts)](Point p) {
        return std::any_of(parts.begin(), parts.end(), [p](const Shape& part) { return part(p); });
    };
}

Shape subtract(Shape from, Shape removed) {
    return [=](Point p) { return from(p) && !removed(p); };
}

Shape presets() {
    const double track = 0.035;
    const double knob = 0.1;
    return unite({line({0.12, 0.22}, {0.88, 0.22}, track), disc({0.32, 0.22}, knob),
                  line({0.12, 0.5}, {0.88, 0.5}, track), disc({0.68, 0.5}, knob),
                  line({0.12, 0.78}, {0.88, 0.78}, track), disc({0.45, 0.78}, knob)});
}

// An iris: six blades around a hexagonal opening, each blade edge running on from a corner of
// the opening to the rim.
Shape depthOfField() {
    const Point centre{0.5, 0.5};
    const std::vector<Point> opening = regularCorners(centre, 0.16, 6, 30.0);
    std::vector<Shape> cuts{polygon(opening)};
    for (std::size_t i = 0; i < opening.size(); ++i) {
        const Point corner = opening[i];
        const Point previous = opening[(i + opening.size() - 1) % opening.size()];
        const double length = std::hypot(corner.x - previous.x, corner.y - previous.y);
        const Point rim{corner.x + (corner.x - previous.x) / length * 0.4,
                        corner.y + (corner.y - previous.y) / length * 0.4};
        cuts.push_back(line(corner, rim, 0.018));
    }
    return unite({ring(centre, 0.4, 0.47), subtract(disc(centre, 0.4), unite(std::move(cuts)))});
}

// A viewing angle opening upward from an eye point near the bottom, with its arc.
Shape fieldOfView() {
    const Point apex{0.5, 0.84};
    const double halfAngle = 35.0;
    const double sine = std::sin(halfAngle * pi / 180.0);
    const double cosine = std::cos(halfAngle * pi / 180.0);
    const double reach = 0.72;
    return unite({line(apex, {apex.x - reach * sine, apex.y - reach * cosine}, 0.045),
                  line(apex, {apex.x + reach * sine, apex.y - reach * cosine}, 0.045),
                  arc(apex, 0.38, 0.46, -90.0 - halfAngle, -90.0 + halfAngle), disc(apex, 0.07)});
}

// A drop, point up, with a highlight cut into its lower left.
Shape colors() {
    const Point centre{0.5, 0.62};
    const double radius = 0.29;
    const Point tip{0.5, 0.06};
    // The tangents from the tip touch the circle where the radius is perpendicular to them.
    const double offset = std::acos(radius / (centre.y - tip.y));
    const Point left{centre.x - radius * std::sin(offset), centre.y - radius * std::cos(offset)};
    const Point right{centre.x + radius * std::sin(offset), centre.y - radius * std::cos(offset)};
    return subtract(unite({disc(centre, radius), polygon({tip, right, centre, left})}),
                    arc(centre, 0.16, 0.21, 100.0, 170.0));
}

// A wand with a large sparkle at its tip and two small ones around.
Shape effects() {
    return unite({line({0.14, 0.86}, {0.55, 0.45}, 0.05), sparkle({0.68, 0.32}, 0.26, 0.07),
                  sparkle({0.24, 0.24}, 0.13, 0.035), sparkle({0.84, 0.74}, 0.11, 0.03)});
}

Shape target() {
    const Point centre{0.5, 0.5};
    const double halfWidth = 0.025;
    return unite({ring(centre, 0.3, 0.36), disc(centre, 0.04), line({0.5, 0.02}, {0.5, 0.36}, halfWidth),
                  line({0.5, 0.64}, {0.5, 0.98}, halfWidth), line({0.02, 0.5}, {0.36, 0.5}, halfWidth),
                  line({0.64, 0.5}, {0.98, 0.5}, halfWidth)});
}

Shape ok() {
    return unite({line({0.18, 0.52}, {0.4, 0.74}, 0.075), line({0.4, 0.74}, {0.84, 0.28}, 0.075)});
}

Shape cancel() {
    return unite({line({0.22, 0.22}, {0.78, 0.78}, 0.075), line({0.78, 0.22}, {0.22, 0.78}, 0.075)});
}

struct IconDesign {
    const char* name;
    int size;
    Shape (*shape)();
};

const std::array<IconDesign, 8> designs{{
    {"presets_01", korvid::icons::iconSize, presets},
    {"depth_of_field_10", korvid::icons::iconSize, depthOfField},
    {"field_of_view_02", korvid::icons::iconSize, fieldOfView},
    {"colors_02", korvid::icons::iconSize, colors},
    {"effects_01", korvid::icons::iconSize, effects},
    {"target", korvid::icons::targetIconSize, target},
    {"ok", korvid::icons::iconSize, ok},
    {"cancel", korvid::icons::iconSize, cancel},
}};

// Coverage of each pixel, from 0 to 1, row 0 at the top.
struct Coverage {
    int size;
    std::vector<double> values;

    double at(int x, int y) const { return values[static_cast<std::size_t>(y) * size + x]; }
};

// The share of a grid of samples inside the shape: anti-aliasing by coverage.
Coverage coverageOf(const Shape& shape, int size) {
    constexpr int samplesPerSide = 8;
    Coverage coverage{size, std::vector<double>(static_cast<std::size_t>(size) * size)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < samplesPerSide; ++sy) {
                for (int sx = 0; sx < samplesPerSide; ++sx) {
                    const Point sample{(x + (sx + 0.5) / samplesPerSide) / size,
                                       (y + (sy + 0.5) / samplesPerSide) / size};
                    inside += shape(sample) ? 1 : 0;
                }
            }
            coverage.values[static_cast<std::size_t>(y) * size + x] =
                static_cast<double>(inside) / (samplesPerSide * samplesPerSide);
        }
    }
    return coverage;
}

unsigned char toByte(double unit) {
    return static_cast<unsigned char>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

// White in every pixel, so neither a tint nor a mipmap level pulls a dark colour in at the edges.
std::vector<unsigned char> iconPixels(const Coverage& coverage) {
    std::vector<unsigned char> pixels;
    pixels.reserve(coverage.values.size() * 4);
    for (double value : coverage.values) {
        pixels.insert(pixels.end(), {255, 255, 255, toByte(value)});
    }
    return pixels;
}

// The average coverage over the square of `source` that the output pixel (x, y) of an image
// `size` pixels wide covers: the overlay shows the icons smaller than they are drawn.
double areaAverage(const Coverage& source, int size, int x, int y) {
    const double scale = static_cast<double>(source.size) / size;
    const double left = x * scale;
    const double top = y * scale;
    double sum = 0.0;
    for (int sy = static_cast<int>(top); sy < static_cast<int>(std::ceil(top + scale)); ++sy) {
        const double height = std::min(sy + 1.0, top + scale) - std::max<double>(sy, top);
        for (int sx = static_cast<int>(left); sx < static_cast<int>(std::ceil(left + scale)); ++sx) {
            const double width = std::min(sx + 1.0, left + scale) - std::max<double>(sx, left);
            sum += source.at(sx, sy) * width * height;
        }
    }
    return sum / (scale * scale);
}

// The icons side by side on the overlay's panel colour in its icon tint: a row at 64 pixels and a
// row at the 26 pixels of the panels.
class Sheet {
public:
    static constexpr int cell = 96;
    static constexpr int smallRowHeight = 48;
    static constexpr int largeSize = 64;
    static constexpr int smallSize = 26;
    static constexpr int width = cell * static_cast<int>(designs.size());
    static constexpr int height = cell + smallRowHeight;

    Sheet() : pixels(static_cast<std::size_t>(width) * height * 3, toByte(background)) {}

    void place(int column, const Coverage& icon) {
        paint(icon, largeSize, column * cell + (cell - largeSize) / 2, (cell - largeSize) / 2);
        paint(icon, smallSize, column * cell + (cell - smallSize) / 2, cell + (smallRowHeight - smallSize) / 2);
    }

    bool write(const char* path) const { return stbi_write_png(path, width, height, 3, pixels.data(), width * 3) != 0; }

private:
    static constexpr double background = 0.129;
    static constexpr std::array<double, 3> tint{0.15, 0.56, 0.07};

    void paint(const Coverage& icon, int size, int originX, int originY) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double alpha = areaAverage(icon, size, x, y);
                unsigned char* pixel = &pixels[(static_cast<std::size_t>(originY + y) * width + originX + x) * 3];
                for (int channel = 0; channel < 3; ++channel) {
                    pixel[channel] = toByte(background * (1.0 - alpha) + tint[channel] * alpha);
                }
            }
        }
    }

    std::vector<unsigned char> pixels;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SHEET.png\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path sheetPath = argv[2];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (sheetPath.has_parent_path()) {
        std::filesystem::create_directories(sheetPath.parent_path(), error);
    }

    Sheet sheet;
    for (std::size_t index = 0; index < designs.size(); ++index) {
        const IconDesign& design = designs[index];
        const Coverage coverage = coverageOf(design.shape(), design.size);
        const std::vector<unsigned char> pixels = iconPixels(coverage);
        const std::string path = (folder / (std::string(design.name) + ".png")).string();
        if (stbi_write_png(path.c_str(), design.size, design.size, 4, pixels.data(), design.size * 4) == 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        sheet.place(static_cast<int>(index), coverage);
    }
    if (!sheet.write(sheetPath.string().c_str())) {
        std::fprintf(stderr, "cannot write %s\n", sheetPath.string().c_str());
        return 1;
    }
    return 0;
}
