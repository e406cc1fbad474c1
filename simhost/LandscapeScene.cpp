/*
 * Builds two triangle lists: the world in metres and the sky in screen coordinates. World shapes
 * go through Mesh, which breaks them into triangles, lights each face as a whole and hazes each
 * vertex by its distance before appending six floats to the caller's vector. The sky goes through
 * pushFlat instead, with neither light nor haze, and relies on later triangles covering earlier
 * ones. Variation in the grass, the asphalt and the tree line comes from hashed, so there is no
 * random state to seed.
 */
#include "simhost/LandscapeScene.h"

#include "simhost/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace simhost {

namespace {

struct Point {
    float x, y, z;
};

using Colour = std::array<float, 3>;

constexpr Colour rgb(int red, int green, int blue) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f};
}

// Clamped at 1 because light can brighten a colour: full sun gives a factor near 1.04, which would
// lift a channel of 250/255 to about 1.02.
Colour scaled(const Colour& colour, float factor) {
    return {std::min(colour[0] * factor, 1.0f), std::min(colour[1] * factor, 1.0f), std::min(colour[2] * factor, 1.0f)};
}

// An amount of 0 gives from and 1 gives to. It is not clamped here; vertex passes a value that
// already lies in 0..1.
Colour mixed(const Colour& from, const Colour& to, float amount) {
    return {from[0] + (to[0] - from[0]) * amount, from[1] + (to[1] - from[1]) * amount,
            from[2] + (to[2] - from[2]) * amount};
}

constexpr Colour kHaze = rgb(200, 214, 228);
// Aerial perspective: half of a colour is lost to the haze at about 4.9 km.
constexpr float kVisibility = 7000.0f;
// Points from the ground toward the sun. lightOn divides by the length of the face's normal but
// not of this vector, so it has to stay close to unit length (it is about 0.975) or the whole
// scene changes brightness.
const Point kSunDirection = {-0.476f, 0.761f, 0.381f};

// A value in 0..1 that looks random but depends only on its arguments.
float hashed(int a, int b) {
    // Unsigned arithmetic wraps by definition, so negative arguments such as the tree line's -45
    // work as well.
    std::uint32_t h = static_cast<std::uint32_t>(a) * 73856093u ^ static_cast<std::uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Only the low 16 bits are kept, and both ends can occur: 0 gives 0.0 and 0xffff gives 1.0.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Collects triangles, each face lit by the sun from behind the camera's left shoulder and every
// vertex hazed by its distance.
class Mesh {
public:
    explicit Mesh(std::vector<float>& vertices) : out(vertices) {}

    // The light is worked out once from all three corners, so a face looks flat; the haze then
    // differs from corner to corner.
    void triangle(Point a, Point b, Point c, const Colour& colour) {
        const Colour lit = scaled(colour, lightOn(a, b, c));
        for (const Point& p : {a, b, c}) {
            vertex(p, lit);
        }
    }

    // Corners in order around the quad.
    void quad(Point a, Point b, Point c, Point d, const Colour& colour) {
        // Split along the diagonal from a to c. Both halves of a flat quad have the same normal
        // and so the same light.
        triangle(a, b, c, colour);
        triangle(a, c, d, colour);
    }

    // An axis-aligned box standing on the ground; its bottom is never seen.
    void box(Point low, Point high, const Colour& colour) {
        const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
        // Opposite sides list their corners in the same direction, so one of each pair winds
        // inward. The light does not suffer, because lightOn turns every normal toward the camera.
        quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, colour);
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, colour);
        quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, colour);
        quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, colour);
        quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, colour);
    }

    // A cone of eight faces: a conifer's crown.
    void cone(Point base, float radius, float height, const Colour& colour) {
        constexpr int kSides = 8;
        const Point apex = {base.x, base.y + height, base.z};
        for (int side = 0; side < kSides; ++side) {
            // Both angles are computed from the index, not summed up, so one face's second corner
            // is exactly the next face's first and no gap opens between them. The base is left
            // open.
            const float a0 = 6.2831853f * side / kSides;
            const float a1 = 6.2831853f * (side + 1) / kSides;
            triangle({base.x + radius * std::cos(a0), base.y, base.z + radius * std::sin(a0)},
                     {base.x + radius * std::cos(a1), base.y, base.z + radius * std::sin(a1)}, apex, colour);
        }
    }

private:
    // The cross product of two edges gives the face's normal, whose sign depends on the corner
    // order. It is flipped to the camera's side first, then compared with the sun's direction, so
    // callers may list corners either way round.
    static float lightOn(Point a, Point b, Point c) {
        const Point u = {b.x - a.x, b.y - a.y, b.z - a.z};
        const Point v = {c.x - a.x, c.y - a.y, c.z - a.z};
        Point n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle without area has no normal; returning early avoids a division by zero.
        if (length == 0.0f) {
            return 1.0f;
        }
        // The side the camera sees is the lit or shaded one.
        const Point toCamera = {-a.x, Scene::cameraHeight - a.y, -a.z};
        const float facing = n.x * toCamera.x + n.y * toCamera.y + n.z * toCamera.z < 0.0f ? -1.0f : 1.0f;
        const float sun = facing * (n.x * kSunDirection.x + n.y * kSunDirection.y + n.z * kSunDirection.z) / length;
        // Faces turned from the sun keep 0.7 of their colour. Level ground seen from above has the
        // normal (0, 1, 0) and gets 0.7 + 0.35 * 0.761, about 0.97.
        return 0.7f + 0.35f * std::max(sun, 0.0f);
    }

    void vertex(Point p, const Colour& colour) {
        const float dy = p.y - Scene::cameraHeight;
        const float distance = std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
        // At 0 m no haze is mixed in; at 7000 m it is 1 - 1/e, about 63 %. Haze comes after the
        // light, so distant faces approach the same kHaze whether sunlit or shaded.
        const Colour hazed = mixed(colour, kHaze, 1.0f - std::exp(-distance / kVisibility));
        out.insert(out.end(), {p.x, p.y, p.z, hazed[0], hazed[1], hazed[2]});
    }

    // Borrowed from the caller, so the vector must outlive the Mesh.
    std::vector<float>& out;
};

constexpr float kGroundEnd = 15000.0f;
constexpr float kRunwayEnd = 2400.0f;
constexpr float kRunwayLeft = -36.0f;
constexpr float kRunwayRight = -6.0f;
// The runway's painted lines, a metre wide: both edges and the centre line's dashes.
constexpr std::array<float, 6> kRunwayLines = {-36.0f, -35.0f, -21.5f, -20.5f, -7.0f, -6.0f};

// Row edges along -z: a metre apart near the camera, then each 6 % longer than the last, so a row
// keeps a few pixels on screen until the haze takes it.
std::vector<float> groundRows() {
    std::vector<float> rows;
    // The rows run 0.5, 1.5 and so on to 30.5, then 32.33, 34.27 and onward. These are distances
    // ahead of the camera, positive here and negated when addGround makes vertices.
    for (float z = 0.5f; z < kGroundEnd; z = z < 30.0f ? z + 1.0f : z * 1.06f) {
        rows.push_back(z);
    }
    // An edge exactly at the runway's end lets addGround decide runway or grass for a whole row.
    // The loop stops short of the ground's end, so that edge is added too, and sorting puts both
    // in place.
    rows.push_back(kRunwayEnd);
    rows.push_back(kGroundEnd);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes the middle of a ground cell, with z as a positive distance. Cells are cut at the painted
// lines, so the middle speaks for the cell's whole width.
Colour runwayColour(float x, float z, float variation) {
    const bool onLine = (x > kRunwayLines[0] && x < kRunwayLines[1]) || (x > kRunwayLines[4] && x < kRunwayLines[5]);
    // Dashes are 30 m long with 30 m gaps: a middle at 70 m leaves 10 and is painted, one at 45 m
    // is not.
    const bool onDash = x > kRunwayLines[2] && x < kRunwayLines[3] && std::fmod(z, 60.0f) < 30.0f;
    if (onLine || onDash) {
        return rgb(228, 228, 220);
    }
    return scaled(rgb(72, 74, 78), 0.97f + 0.06f * variation);
}

void addGround(Mesh& mesh) {
    const std::vector<float> rows = groundRows();
    for (std::size_t row = 0; row + 1 < rows.size(); ++row) {
        const float nearZ = rows[row], farZ = rows[row + 1];
        const bool runway = nearZ < kRunwayEnd;
        // Patches of grass a little lighter or darker, fading out where they would shimmer.
        const float patchiness = 0.16f * std::clamp(1.0f - farZ / 400.0f, 0.0f, 1.0f);
        // Rows widen with distance as the view does, with 20 m to spare on either side.
        const float halfWidth = farZ * 0.7f + 20.0f;
        // Cells are three times as wide as the row is deep, which keeps their number down far
        // away: a row 6 m deep gets 18 m cells.
        const float step = std::max(2.0f, (farZ - nearZ) * 3.0f);
        std::vector<float> edges;
        for (float x = -halfWidth; x < halfWidth; x += step) {
            edges.push_back(x);
        }
        // The loop stops before the right-hand end, so that edge is added by itself.
        edges.push_back(halfWidth);
        if (runway) {
            // Cutting the cells at the painted lines keeps each line a metre wide whatever the
            // step. On the nearest rows these edges lie beyond halfWidth and carry the row out to
            // -36 m.
            edges.insert(edges.end(), kRunwayLines.begin(), kRunwayLines.end());
        }
        std::sort(edges.begin(), edges.end());
        // An edge that is both a step and a painted line would otherwise make a cell of no width.
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        for (std::size_t column = 0; column + 1 < edges.size(); ++column) {
            const float x0 = edges[column], x1 = edges[column + 1];
            const float middleX = (x0 + x1) / 2, middleZ = (nearZ + farZ) / 2;
            // floor, not a plain cast, keeps the cells on either side of x = 0 apart; a cast would
            // round -0.5 and 0.5 to the same 0.
            const float variation = hashed(static_cast<int>(row), static_cast<int>(std::floor(middleX / step)));
            const bool onRunway = runway && middleX > kRunwayLeft && middleX < kRunwayRight;
            const Colour colour = onRunway ? runwayColour(middleX, middleZ, variation)
                                           : scaled(rgb(92, 138, 58), 1.0f - patchiness / 2 + patchiness * variation);
            mesh.quad({x0, 0, -nearZ}, {x1, 0, -nearZ}, {x1, 0, -farZ}, {x0, 0, -farZ}, colour);
        }
    }
}

// The subject: a red and white checkerboard on two posts, square to the camera.
void addMarkerBoard(Mesh& mesh) {
    constexpr float z = -LandscapeScene::subjectDistance;
    constexpr float cell = 0.2f;
    constexpr float left = -LandscapeScene::subjectHalfWidth;
    const Colour wood = rgb(105, 78, 52);
    for (float x : {-0.6f, 0.6f}) {
        // The posts end at the board's lower edge and their front is level with it, so they never
        // overlap the checkerboard.
        mesh.box({x - 0.05f, 0.0f, z - 0.1f}, {x + 0.05f, LandscapeScene::subjectBottom, z}, wood);
    }
    // Rounded, because 1.6 / 0.2 in floats may come out just under 8 and a cast would then drop a
    // column. The board has 8 columns and 6 rows.
    const int columns = static_cast<int>(std::lround(2 * LandscapeScene::subjectHalfWidth / cell));
    const int rows = static_cast<int>(std::lround((LandscapeScene::subjectTop - LandscapeScene::subjectBottom) / cell));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const float x0 = left + column * cell, y0 = LandscapeScene::subjectBottom + row * cell;
            const Colour colour = (row + column) % 2 == 0 ? rgb(205, 35, 30) : rgb(250, 250, 246);
            mesh.quad({x0, y0, z}, {x0 + cell, y0, z}, {x0 + cell, y0 + cell, z}, {x0, y0 + cell, z}, colour);
        }
    }
}

// A wooden fence post and two rails two metres away, low at the right.
void addFence(Mesh& mesh) {
    const Colour wood = rgb(118, 84, 54);
    mesh.box({0.62f, 0.0f, -2.3f}, {0.74f, 1.1f, -2.18f}, wood);
    for (float height : {0.45f, 0.9f}) {
        // The rails' front lies 8 cm behind the post's, so the post covers them where they cross.
        mesh.box({0.6f, height, -2.32f}, {3.0f, height + 0.08f, -2.26f}, scaled(wood, 1.1f));
    }
}

struct Tree {
    float x, z, height;
};

// Ahead of the camera is negative z. All of these stand clear of the runway's strip from x = -36
// to -6.
constexpr std::array<Tree, 10> kTrees = {{{4.5f, -24.0f, 9.0f},
                                          {9.0f, -33.0f, 11.0f},
                                          {3.0f, -52.0f, 8.0f},
                                          {16.0f, -61.0f, 12.5f},
                                          {-52.0f, -38.0f, 10.0f},
                                          {-58.0f, -72.0f, 13.0f},
                                          {26.0f, -96.0f, 14.0f},
                                          {8.5f, -128.0f, 12.0f},
                                          {-90.0f, -120.0f, 11.0f},
                                          {40.0f, -45.0f, 10.0f}}};

// Every part scales with the height. A 10 m tree has a trunk 0.6 m wide and 3 m tall, and a crown
// from 2 m up to 10 m, so the crown hides the trunk's top.
void addTree(Mesh& mesh, float x, float z, float height, const Colour& crown) {
    const float trunk = height * 0.03f;
    mesh.box({x - trunk, 0.0f, z - trunk}, {x + trunk, height * 0.3f, z + trunk}, rgb(92, 66, 44));
    mesh.cone({x, height * 0.2f, z}, height * 0.28f, height * 0.8f, crown);
}

void addTrees(Mesh& mesh) {
    for (const Tree& tree : kTrees) {
        addTree(mesh, tree.x, tree.z, tree.height, rgb(46, 96, 44));
    }
}

// A hangar left of the runway, its door toward the camera.
void addHangar(Mesh& mesh) {
    constexpr float left = -78.0f, right = -46.0f, front = -140.0f, back = -172.0f, eaves = 9.0f, ridge = 12.5f;
    const Colour wall = rgb(150, 156, 162);
    mesh.box({left, 0.0f, back}, {right, eaves, front}, wall);
    const float middle = (left + right) / 2;
    const Colour roof = rgb(120, 62, 52);
    mesh.quad({left, eaves, front}, {middle, ridge, front}, {middle, ridge, back}, {left, eaves, back}, roof);
    mesh.quad({middle, ridge, front}, {right, eaves, front}, {right, eaves, back}, {middle, ridge, back}, roof);
    // Fills the gable between the eaves and the ridge. Only the front one is made, as the back
    // faces away from the camera.
    mesh.triangle({left, eaves, front}, {right, eaves, front}, {middle, ridge, front}, wall);
    // The door stands 0.1 m in front of the wall; in the same plane the two would compete for the
    // same depth.
    mesh.quad({left + 5, 0.0f, front + 0.1f}, {right - 5, 0.0f, front + 0.1f}, {right - 5, 7.0f, front + 0.1f},
              {left + 5, 7.0f, front + 0.1f}, rgb(72, 78, 86));
}

// Conifers along the airfield's far edge.
void addTreeLine(Mesh& mesh) {
    for (int i = -45; i <= 45; ++i) {
        // The second argument of hashed picks a separate value for each property, so position,
        // depth, height and shade vary independently. Trees are 14 m apart plus up to 8 m of
        // shift, which leaves gaps of 6 to 22 m and keeps them in order.
        const float x = i * 14.0f + hashed(i, 1) * 8.0f;
        const float z = -(620.0f + hashed(i, 2) * 140.0f);
        addTree(mesh, x, z, 12.0f + hashed(i, 3) * 12.0f, scaled(rgb(40, 84, 42), 0.85f + 0.3f * hashed(i, 4)));
    }
}

void addHills(Mesh& mesh) {
    const auto at = [](float x) {
        // Two sine waves of different length shape the ridge and a third bends it nearer and
        // farther, between 1850 and 2350 m.
        return Point{x, 60.0f + 45.0f * std::sin(x / 370.0f) + 28.0f * std::sin(x / 133.0f + 1.0f),
                     -(2100.0f + 250.0f * std::sin(x / 520.0f))};
    };
    for (float x = -2000.0f; x < 2000.0f; x += 80.0f) {
        const Point top0 = at(x), top1 = at(x + 80.0f);
        // An upright wall from the ground to the ridge. Neighbouring strips evaluate the same x,
        // so their edges coincide.
        mesh.quad({top0.x, 0.0f, top0.z}, {top1.x, 0.0f, top1.z}, top1, top0, rgb(84, 112, 58));
    }
}

struct Mountain {
    float x, z, halfWidth, height;
};

// The front foot comes nearest to the camera. The closest is the third mountain's, at x = 2300 and
// z = -4800, about 5.3 km away; moved or widened mountains must stay beyond mountainsDistance.
constexpr std::array<Mountain, 6> kMountains = {{{-3600.0f, -7200.0f, 2600.0f, 950.0f},
                                                 {-900.0f, -8800.0f, 3200.0f, 1400.0f},
                                                 {2300.0f, -6000.0f, 2000.0f, 760.0f},
                                                 {4800.0f, -9400.0f, 3600.0f, 1250.0f},
                                                 {-6400.0f, -9600.0f, 3000.0f, 1100.0f},
                                                 {700.0f, -6600.0f, 1500.0f, 620.0f}}};

// One of a mountain's two faces toward the camera: rock below, snow on its upper quarter.
void addMountainFace(Mesh& mesh, Point footA, Point footB, Point peak) {
    constexpr float snowLine = 0.75f;
    // Goes three quarters of the way from a foot to the peak: a 1400 m mountain turns white at
    // 1050 m. Rock and snow stay in one plane and so get the same light.
    const auto up = [&](Point foot) {
        return Point{foot.x + (peak.x - foot.x) * snowLine, foot.y + (peak.y - foot.y) * snowLine,
                     foot.z + (peak.z - foot.z) * snowLine};
    };
    mesh.quad(footA, footB, up(footB), up(footA), rgb(104, 100, 98));
    mesh.triangle(up(footA), up(footB), peak, rgb(246, 248, 252));
}

void addMountains(Mesh& mesh) {
    for (const Mountain& mountain : kMountains) {
        const Point peak = {mountain.x, mountain.height, mountain.z};
        const Point front = {mountain.x, 0.0f, mountain.z + mountain.halfWidth * 0.6f};
        addMountainFace(mesh, {mountain.x - mountain.halfWidth, 0.0f, mountain.z}, front, peak);
        addMountainFace(mesh, front, {mountain.x + mountain.halfWidth, 0.0f, mountain.z}, peak);
    }
}

// Uses the vertex layout of Mesh with z fixed at 0; the colour goes in unchanged.
void pushFlat(std::vector<float>& out, float x, float y, const Colour& colour) {
    out.insert(out.end(), {x, y, 0.0f, colour[0], colour[1], colour[2]});
}

// A band of sky between two screen heights, its colour graded from bottom to top.
void addSkyBand(std::vector<float>& out, float bottom, float top, const Colour& low, const Colour& high) {
    pushFlat(out, -1, bottom, low);
    pushFlat(out, 1, bottom, low);
    pushFlat(out, 1, top, high);
    pushFlat(out, -1, bottom, low);
    pushFlat(out, 1, top, high);
    pushFlat(out, -1, top, high);
}

struct Cloud {
    float x, y, radiusX, radiusY;
};

constexpr std::array<Cloud, 7> kClouds = {{{-0.66f, 0.60f, 0.20f, 0.045f},
                                           {-0.52f, 0.635f, 0.13f, 0.04f},
                                           {0.32f, 0.80f, 0.26f, 0.05f},
                                           {0.50f, 0.83f, 0.15f, 0.045f},
                                           {0.12f, 0.47f, 0.15f, 0.025f},
                                           {0.78f, 0.55f, 0.12f, 0.03f},
                                           {-0.15f, 0.90f, 0.18f, 0.035f}}};

// A fan of 24 triangles around the centre. The radii are in screen units, separately for each
// axis.
void addEllipse(std::vector<float>& out, const Cloud& cloud, const Colour& colour) {
    constexpr int kSegments = 24;
    for (int segment = 0; segment < kSegments; ++segment) {
        const float a0 = 6.2831853f * segment / kSegments, a1 = 6.2831853f * (segment + 1) / kSegments;
        pushFlat(out, cloud.x, cloud.y, colour);
        pushFlat(out, cloud.x + cloud.radiusX * std::cos(a0), cloud.y + cloud.radiusY * std::sin(a0), colour);
        pushFlat(out, cloud.x + cloud.radiusX * std::cos(a1), cloud.y + cloud.radiusY * std::sin(a1), colour);
    }
}

} // namespace

std::vector<float> LandscapeScene::worldVertices() {
    std::vector<float> vertices;
    Mesh mesh(vertices);
    // The order is roughly far to near, but each call only appends, so none depends on another.
    addGround(mesh);
    addMountains(mesh);
    addHills(mesh);
    addTreeLine(mesh);
    addHangar(mesh);
    addTrees(mesh);
    addMarkerBoard(mesh);
    addFence(mesh);
    return vertices;
}

std::vector<float> LandscapeScene::skyVertices() {
    std::vector<float> vertices;
    // Below the horizon the sky is plain haze, the colour distant ground fades into. Each band
    // starts with the colour the one below ended on, so no seam shows.
    addSkyBand(vertices, -1.0f, 0.0f, kHaze, kHaze);
    addSkyBand(vertices, 0.0f, 0.15f, kHaze, rgb(166, 194, 226));
    addSkyBand(vertices, 0.15f, 0.5f, rgb(166, 194, 226), rgb(116, 160, 216));
    addSkyBand(vertices, 0.5f, 1.0f, rgb(116, 160, 216), rgb(70, 120, 198));
    for (const Cloud& cloud : kClouds) {
        // A greyer underside a little lower, the lit top over it.
        addEllipse(vertices, {cloud.x, cloud.y - cloud.radiusY * 0.35f, cloud.radiusX * 0.9f, cloud.radiusY * 0.8f},
                   rgb(206, 214, 228));
        // Has to follow the underside to cover it. The grey ellipse reaches 0.35 + 0.8 = 1.15
        // radii below the cloud's centre and this one reaches 1, leaving a thin grey rim at the
        // bottom.
        addEllipse(vertices, cloud, rgb(244, 246, 250));
    }
    return vertices;
}

} // namespace simhost
