#pragma once

#include <GL/glew.h>

#include <filesystem>
#include <string>

namespace gfx {

// A mipmapped 2D texture decoded from an image file or from bytes compiled into the plug-in.
class Texture {
public:
    enum WrapMode : int { clampToEdge = 0, repeat = 1 };

    Texture(const std::filesystem::path& file, GLenum format, bool flipVertically, WrapMode wrapMode);
    Texture(const unsigned char* bytes, int byteCount, GLenum format, bool flipVertically, WrapMode wrapMode);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Takes ownership of the decoded pixels and frees them.
    bool generateTexture(unsigned char* pixels, GLenum format, WrapMode wrapMode);

    bool loaded = false;
    GLuint textureId = 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    GLenum format = 0;

private:
    void decode(const unsigned char* bytes, int byteCount, const std::string& source, GLenum format,
                bool flipVertically, WrapMode wrapMode);
    bool fitsUpload(GLenum uploadFormat) const;
    void upload(const unsigned char* pixels, WrapMode wrapMode) const;
};

} // namespace gfx
