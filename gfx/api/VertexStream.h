#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace gfx::api {

struct VertexAttribute {
    GLuint location;
    GLint components;
    std::size_t byteOffset;
};

// A vertex array with its float vertex buffer and, when indexed, its element buffer, reused from
// draw to draw: data equal to what the buffer holds is not sent again, and the buffer's storage
// is only re-made when the data outgrows it.
class VertexStream {
  public:
    VertexStream(std::initializer_list<VertexAttribute> layout, GLsizei stride, bool indexed);
    ~VertexStream();
    VertexStream(const VertexStream&) = delete;
    VertexStream& operator=(const VertexStream&) = delete;

    // Binds the vertex array and uploads; it stays bound for the draw.
    void bindAndUpload(std::span<const float> vertices);
    void bindAndUpload(std::span<const float> vertices, std::span<const std::uint32_t> indices);
    // Unbinds GL_ARRAY_BUFFER and the vertex array, as the UI drawing leaves them.
    static void unbind();

  private:
    struct Buffer {
        explicit Buffer(GLenum target) : target(target) {}
        GLenum target;
        GLuint id = 0;
        std::size_t capacity = 0;
        std::vector<std::byte> contents;
        void upload(std::span<const std::byte> data);
    };

    GLuint vertexArray = 0;
    Buffer vertexBuffer{GL_ARRAY_BUFFER};
    Buffer elementBuffer{GL_ELEMENT_ARRAY_BUFFER};
};

} // namespace gfx::api
