/*
 * Owns a vertex array with its buffers and skips uploads of unchanged data. The constructor
 * records the attribute layout and any element buffer in the vertex array, so a draw needs only
 * bindAndUpload, the draw call and unbind, in that order.
 */
#include "gfx/api/VertexStream.h"

#include <algorithm>

namespace gfx::api {

VertexStream::VertexStream(std::initializer_list<VertexAttribute> layout, GLsizei stride, bool indexed) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer.id);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.id);
    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW);
    if (indexed) {
        glGenBuffers(1, &elementBuffer.id);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer.id);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW);
    }
    for (const VertexAttribute& attribute : layout) {
        glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(attribute.byteOffset));
        glEnableVertexAttribArray(attribute.location);
    }
    unbind();
}

VertexStream::~VertexStream() {
    glDeleteBuffers(1, &vertexBuffer.id);
    if (elementBuffer.id != 0) {
        glDeleteBuffers(1, &elementBuffer.id);
    }
    glDeleteVertexArrays(1, &vertexArray);
}

void VertexStream::bindAndUpload(std::span<const float> vertices) {
    // Comes before any upload because the element buffer binding belongs to whichever vertex array
    // is bound.
    glBindVertexArray(vertexArray);
    vertexBuffer.upload(std::as_bytes(vertices));
}

void VertexStream::bindAndUpload(std::span<const float> vertices, std::span<const std::uint32_t> indices) {
    bindAndUpload(vertices);
    elementBuffer.upload(std::as_bytes(indices));
}

void VertexStream::unbind() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

void VertexStream::Buffer::upload(std::span<const std::byte> data) {
    glBindBuffer(target, id);
    // Compares with a CPU copy of the last upload, so the buffer must not be written by other
    // means.
    if (std::ranges::equal(data, contents)) {
        return;
    }
    if (data.size() > capacity) {
        glBufferData(target, static_cast<GLsizeiptr>(data.size()), data.data(), GL_DYNAMIC_DRAW);
        capacity = data.size();
    } else {
        // Storage never shrinks: 100 bytes after 400 replace just the start and leave the old
        // tail, so draw counts must come from the new data.
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(data.size()), data.data());
    }
    contents.assign(data.begin(), data.end());
}

} // namespace gfx::api
