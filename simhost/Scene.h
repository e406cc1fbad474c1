#pragma once

#include <array>
#include <vector>

namespace simhost {

// What simhost draws as the simulator's world: the test card, with known colours for tests, or
// the demo's landscape, with near and far things for the depth of field to tell apart.
enum class SceneKind { testCard, landscape };

// The deterministic test card: colour bars, a grey ramp, saturated patches and a gradient at
// known eye distances, with sky (the far plane) beside the gradient; or the landscape
// (LandscapeScene), through the same camera, projection and depth conventions.
class Scene {
public:
    struct Patch {
        float left, bottom, right, top;           // normalised device coordinates
        float distance;                           // metres in front of the camera
        std::array<unsigned char, 3> leftColor;   // colours at the patch's left and right edge
        std::array<unsigned char, 3> rightColor;
    };

    static const std::vector<Patch>& patches();
    static constexpr std::array<unsigned char, 3> skyColor = {110, 160, 220};
    static constexpr float nearClip = 0.1f;
    static constexpr float farClip = 20000.0f;
    static constexpr float cameraHeight = 1.5f;

    explicit Scene(SceneKind kind = SceneKind::testCard);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Matrices as the simulator publishes them: 16 floats, column-major.
    static std::array<float, 16> worldMatrix();
    static std::array<float, 16> projectionMatrix(float horizontalFovDegrees, float aspect,
                                                  bool reverseZ);
    static std::array<float, 16> windowProjection(float width, float height);
    // Moves the desktop's lower left corner to (0, 0); whole boxels stay whole.
    static std::array<float, 16> windowModelview(float left, float bottom);

    // Draws into the bound frame buffer with the given viewport size.
    void draw(int width, int height, float horizontalFovDegrees, bool reverseZ);

private:
    void build(float horizontalFovDegrees, float aspect);
    std::vector<float> testCardVertices(float horizontalFovDegrees, float aspect) const;

    SceneKind kind;
    unsigned program = 0;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    int mvpLocation = -1;
    int skyVertexCount = 0; // drawn first, in screen coordinates, leaving depth at the far plane
    int vertexCount = 0;
    float builtFov = 0.0f;
    float builtAspect = 0.0f;
};

} // namespace simhost
