#pragma once

#include <GL/glew.h>

#include <memory>

// One GL frame buffer with a colour attachment and an optional depth attachment. Made and re-made
// only through SyncFboDimension; its users share it.
class FBO {
public:
    struct Params {
        bool colorAsTexture = true;
        bool hasDepth = false;
        bool depthAsTexture = false;
        GLenum colorFormat = GL_RGB8;
        GLenum depthFormat = GL_DEPTH_COMPONENT24;
        int samples = 0;
    };

    FBO(int width, int height, const Params& params);
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    // Whether it made a new one, whose texels are undefined until drawn or cleared.
    static bool SyncFboDimension(std::shared_ptr<FBO>& fbo, const Params& params, int width, int height);

    void bind();
    static void unbind(int framebuffer, int width, int height);
    void regenerateMipmaps() const;

    GLuint getId() const { return framebufferId; }
    GLuint getColorTextureId() const { return colorTextureId; }
    GLuint getDepthTextureId() const { return depthTextureId; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool isValid() const { return valid; }

private:
    void attachColor(const Params& params);
    void attachDepth(const Params& params);
    GLuint makeRenderbuffer(GLenum format, int samples, GLenum attachment) const;
    GLuint makeMultisampleTexture(GLenum format, int samples, GLenum attachment) const;

    bool valid = false;
    int width = 0;
    int height = 0;
    GLuint framebufferId = 0;
    GLuint colorTextureId = 0;
    GLuint colorRenderbufferId = 0;
    GLuint depthTextureId = 0;
    GLuint depthRenderbufferId = 0;
};
