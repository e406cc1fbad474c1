#pragma once

#include <array>
#include <vector>

namespace simhost {

// The demo's landscape: an airfield's grass and runway receding to a hazy horizon under a graded
// sky with clouds, a checkerboard marker at the screen centre (where an automatic focus looks), a
// fence close by, trees and a hangar at middle distances, a tree line, hills and mountains far
// away. Every vertex is made by arithmetic alone, so frames are bit-identical from run to run.
//
// World coordinates in metres, y up, the camera at (0, cameraHeight, 0) looking down -z: the
// same camera and projection as the test card, so depth follows the same conventions.
class LandscapeScene {
public:
    // Where the marker board stands: in front of the camera, covering the screen's centre.
    static constexpr float subjectDistance = 6.0f;
    static constexpr float subjectHalfWidth = 0.8f;
    static constexpr float subjectBottom = 0.9f;
    static constexpr float subjectTop = 2.1f;
    // Every point of the mountains lies farther than this.
    static constexpr float mountainsDistance = 4500.0f;

    // Triangles in world coordinates, six floats a vertex: x, y, z, then red, green, blue in 0..1.
    static std::vector<float> worldVertices();
    // The sky, as triangles in normalised device coordinates (z 0) in the same layout: drawn
    // first, without touching depth, so the sky stays at the far plane as on the test card.
    static std::vector<float> skyVertices();
};

} // namespace simhost
