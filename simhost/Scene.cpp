/*
 * Draws a fixed picture with OpenGL, a test card or a landscape, and supplies the camera,
 * projection and window matrices that go with it. The constructor compiles the shaders and
 * describes the vertex layout; draw then has build upload the geometry when the field of view or
 * aspect differs from the last upload, and renders it. Test card patches are given by screen
 * position and eye distance, so their world positions come from undoing the projection and go
 * stale when it changes. Construction, drawing and destruction need a current OpenGL context.
 */
#include "simhost/Scene.h"

#include "simhost/LandscapeScene.h"

#include <GL/glew.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace simhost {

namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
uniform mat4 uMvp;
out vec3 vColor;
void main() {
    vColor = aColor;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Throws with the driver's log, cut to 1023 characters, if compilation fails, so a returned shader
// has compiled. The caller must delete it.
unsigned compile(GLenum stage, const char* source) {
    unsigned shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("scene shader: ") + log);
    }
    return shader;
}

// Column-major product a * b: an element sits at column * 4 + row, and b acts on a vector first.
std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
    std::array<float, 16> result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            result[column * 4 + row] = sum;
        }
    }
    return result;
}

// Dividing by 360 instead of 180 converts to radians and halves the angle in one go: 90 degrees
// gives 1 / tan(45 degrees) = 1.
float horizontalScale(float horizontalFovDegrees) {
    constexpr float kPi = 3.14159265358979f;
    return 1.0f / std::tan(horizontalFovDegrees * kPi / 360.0f);
}

} // namespace

// Built on the first call and shared by later ones. Four rows, each half a unit high, fill the
// screen from top to bottom without overlap, so each row has one known depth.
const std::vector<Scene::Patch>& Scene::patches() {
    static const std::vector<Patch> table = [] {
        std::vector<Patch> list;
        const std::array<std::array<unsigned char, 3>, 8> bars = {{{255, 255, 255},
                                                                   {255, 255, 0},
                                                                   {0, 255, 255},
                                                                   {0, 255, 0},
                                                                   {255, 0, 255},
                                                                   {255, 0, 0},
                                                                   {0, 0, 255},
                                                                   {0, 0, 0}}};
        for (int i = 0; i < 8; ++i) {
            float left = -1.0f + i * 0.25f;
            list.push_back({left, 0.5f, left + 0.25f, 1.0f, 5.0f, bars[i], bars[i]});
        }
        // Steps of 17 span the whole byte range: i = 0 gives 0 and i = 15 gives 255.
        for (int i = 0; i < 16; ++i) {
            float left = -1.0f + i * 0.125f;
            auto grey = static_cast<unsigned char>(i * 17);
            list.push_back({left, 0.0f, left + 0.125f, 0.5f, 50.0f, {grey, grey, grey}, {grey, grey, grey}});
        }
        const std::array<std::array<unsigned char, 3>, 8> saturated = {{{255, 0, 0},
                                                                        {0, 255, 0},
                                                                        {0, 0, 255},
                                                                        {255, 128, 0},
                                                                        {0, 128, 255},
                                                                        {128, 0, 255},
                                                                        {128, 128, 128},
                                                                        {64, 64, 64}}};
        for (int i = 0; i < 8; ++i) {
            float left = -1.0f + i * 0.25f;
            list.push_back({left, -0.5f, left + 0.25f, 0.0f, 2.0f, saturated[i], saturated[i]});
        }
        // Stops at x = 0.5, so the last quarter of the bottom row keeps the clear colour and clear
        // depth.
        list.push_back({-1.0f, -1.0f, 0.5f, -0.5f, 10.0f, {0, 0, 255}, {255, 0, 0}});
        return list;
    }();
    return table;
}

Scene::Scene(SceneKind kind) : kind(kind) {
    unsigned vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    unsigned fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked here; OpenGL frees them once the program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    mvpLocation = glGetUniformLocation(program, "uMvp");

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(0);
    // Each vertex is six floats: position at byte 0, colour at byte 12, 24 bytes in all. The call
    // records the buffer bound now in the vertex array, so build can refill that buffer later
    // without repeating this setup.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Scene::~Scene() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
}

// Lowers the world by cameraHeight, which puts the eye at the origin: a point at y = 1.5 ends up
// at eye height 0.
std::array<float, 16> Scene::worldMatrix() {
    std::array<float, 16> world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -cameraHeight, 0, 1};
    return world;
}

// The camera looks along -z. Element 11 copies -z, the eye distance, into w, so the perspective
// divide is by distance. With aspect as width / height, 90 degrees at aspect 2 gives sx = 1 and sy
// = 2.
std::array<float, 16> Scene::projectionMatrix(float horizontalFovDegrees, float aspect, bool reverseZ) {
    float sx = horizontalScale(horizontalFovDegrees);
    float sy = sx * aspect;
    std::array<float, 16> projection{};
    projection[0] = sx;
    projection[5] = sy;
    projection[11] = -1.0f;
    if (reverseZ) {
        // Infinite far plane; depth is near / distance.
        projection[10] = 0.0f;
        // At 0.1 m the depth is 1, at 5 m it is 0.1 / 5 = 0.02, and it tends to 0 with distance.
        // This needs the zero-to-one clip range that draw sets.
        projection[14] = nearClip;
    } else {
        // Maps the near plane to -1 and the far plane to +1 after the divide.
        projection[10] = -(farClip + nearClip) / (farClip - nearClip);
        projection[14] = -2.0f * farClip * nearClip / (farClip - nearClip);
    }
    return projection;
}

std::array<float, 16> Scene::windowModelview(float left, float bottom) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -left, -bottom, 0, 1};
}

// Maps 0..width and 0..height to -1..1: with width 1000, x = 0 gives -1, 500 gives 0 and 1000
// gives 1.
std::array<float, 16> Scene::windowProjection(float width, float height) {
    std::array<float, 16> ortho{};
    ortho[0] = 2.0f / width;
    ortho[5] = 2.0f / height;
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    ortho[15] = 1.0f;
    return ortho;
}

// Inverts projectionMatrix and worldMatrix so that each patch lands on its screen rectangle at any
// field of view. With sx = 1 and sy = 2, a corner at y = 0.5 and 5 m gets 0.5 * 5 / 2 + 1.5 =
// 2.75; drawing takes off 1.5 and computes 1.25 * 2 / 5 = 0.5 again.
std::vector<float> Scene::testCardVertices(float horizontalFovDegrees, float aspect) const {
    float sx = horizontalScale(horizontalFovDegrees);
    float sy = sx * aspect;
    std::vector<float> vertices;
    auto push = [&](float x, float y, float distance, const std::array<unsigned char, 3>& color) {
        vertices.insert(vertices.end(), {x * distance / sx, y * distance / sy + cameraHeight, -distance,
                                         color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f});
    };
    for (const Patch& patch : patches()) {
        // Two triangles per patch. Colour depends only on the left or right edge, so a gradient
        // runs horizontally.
        push(patch.left, patch.bottom, patch.distance, patch.leftColor);
        push(patch.right, patch.bottom, patch.distance, patch.rightColor);
        push(patch.right, patch.top, patch.distance, patch.rightColor);
        push(patch.left, patch.bottom, patch.distance, patch.leftColor);
        push(patch.right, patch.top, patch.distance, patch.rightColor);
        push(patch.left, patch.top, patch.distance, patch.leftColor);
    }
    return vertices;
}

// Puts sky and world in one buffer, sky first, because draw addresses them as two consecutive
// ranges. The test card has no sky vertices, so its world range starts at 0.
void Scene::build(float horizontalFovDegrees, float aspect) {
    std::vector<float> vertices;
    if (kind == SceneKind::landscape) {
        vertices = LandscapeScene::skyVertices();
    }
    skyVertexCount = static_cast<int>(vertices.size() / 6);
    const std::vector<float> world =
        kind == SceneKind::landscape ? LandscapeScene::worldVertices() : testCardVertices(horizontalFovDegrees, aspect);
    vertices.insert(vertices.end(), world.begin(), world.end());
    vertexCount = static_cast<int>(world.size() / 6);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    builtFov = horizontalFovDegrees;
    builtAspect = aspect;
}

void Scene::draw(int width, int height, float horizontalFovDegrees, bool reverseZ) {
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The built values start at 0, so the first draw with a real field of view uploads the
    // geometry. Exact comparison works because equal inputs give equal floats.
    if (horizontalFovDegrees != builtFov || aspect != builtAspect) {
        build(horizontalFovDegrees, aspect);
    }
    auto mvp = multiply(projectionMatrix(horizontalFovDegrees, aspect, reverseZ), worldMatrix());
    glViewport(0, 0, width, height);
    glClearColor(skyColor[0] / 255.0f, skyColor[1] / 255.0f, skyColor[2] / 255.0f, 1.0f);
    // Clip range, clear depth and comparison must change together: in reverse-Z far is 0 and the
    // greater depth is nearer, otherwise far is 1 and the smaller one is.
    glClipControl(GL_LOWER_LEFT, reverseZ ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    glClearDepth(reverseZ ? 0.0 : 1.0);
    glDepthFunc(reverseZ ? GL_GREATER : GL_LESS);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    if (skyVertexCount > 0) {
        constexpr std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, identity.data());
        // Turning the depth test off also stops depth writes, so the sky keeps the cleared depth
        // and the world draws over it.
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_TRIANGLES, 0, skyVertexCount);
        glEnable(GL_DEPTH_TEST);
    }
    glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.data());
    glDrawArrays(GL_TRIANGLES, skyVertexCount, vertexCount);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

} // namespace simhost
