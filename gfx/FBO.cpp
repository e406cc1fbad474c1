/*
 * Builds an off-screen frame buffer from textures or renderbuffers and replaces it as a whole when
 * the wanted size changes. The constructor binds the new frame buffer before any attaching,
 * because the attach and make helpers work on whatever is bound to GL_FRAMEBUFFER. Each attachment
 * has a texture id and a renderbuffer id, of which the unused one stays 0. A current GL context is
 * needed throughout, destruction included.
 */
#include "gfx/FBO.h"

#include "gfx/GlStateGuards.h"

#include <vector>

FBO::FBO(int width, int height, const Params& params) : width(width), height(height) {
    // Frame buffers are made inside the simulator's drawing; it must find its own binding back.
    gfx::ScopedFramebufferBinding keepBinding;
    glGenFramebuffers(1, &framebufferId);
    glBindFramebuffer(GL_FRAMEBUFFER, framebufferId);
    attachColor(params);
    if (params.hasDepth) {
        attachDepth(params);
    }
    // An incomplete frame buffer does not throw; the result is only recorded for isValid().
    valid = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

FBO::~FBO() {
    // Incomplete frame buffers own GL objects too.
    glDeleteFramebuffers(1, &framebufferId);
    for (GLuint texture : {colorTextureId, depthTextureId}) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
        }
    }
    for (GLuint renderbuffer : {colorRenderbufferId, depthRenderbufferId}) {
        if (renderbuffer != 0) {
            glDeleteRenderbuffers(1, &renderbuffer);
        }
    }
}

// Only the size is compared: other params with an unchanged size keep the existing buffer. Another
// holder of the old pointer keeps the old buffer, at its old size.
bool FBO::SyncFboDimension(std::shared_ptr<FBO>& fbo, const Params& params, int width, int height) {
    if (fbo && fbo->width == width && fbo->height == height) {
        return false;
    }
    // Drop the old one first so its GL objects go before the new ones are made.
    fbo.reset();
    fbo = std::make_shared<FBO>(width, height, params);
    return true;
}

// The previous viewport is not remembered, so the caller passes unbind() the one to return to.
void FBO::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebufferId);
    glViewport(0, 0, width, height);
}

void FBO::unbind(int framebuffer, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    // With either size 0 the viewport stays as bind() set it.
    if (width != 0 && height != 0) {
        glViewport(0, 0, width, height);
    }
}

// Drawing changes mip level 0 only, while the minifying filter also reads the smaller levels. The
// texture stays bound to GL_TEXTURE_2D afterwards.
void FBO::regenerateMipmaps() const {
    if (colorTextureId == 0) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, colorTextureId);
    glGenerateMipmap(GL_TEXTURE_2D);
}

void FBO::attachColor(const Params& params) {
    if (!params.colorAsTexture) {
        colorRenderbufferId = makeRenderbuffer(params.colorFormat, params.samples, GL_COLOR_ATTACHMENT0);
        return;
    }
    // Multisampled textures have no mip levels or filters, so this path sets neither. A sample
    // count of 1 already counts as multisampled.
    if (params.samples >= 1) {
        colorTextureId = makeMultisampleTexture(params.colorFormat, params.samples, GL_COLOR_ATTACHMENT0);
        return;
    }
    glGenTextures(1, &colorTextureId);
    glBindTexture(GL_TEXTURE_2D, colorTextureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Cleared: its filtered mip levels are sampled, and a new texture otherwise holds whatever the
    // driver's memory held. Four bytes a texel keep every row aligned.
    const std::vector<unsigned char> cleared(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // At 1280 by 800 the zeroed upload is 1280 * 800 * 4 = 4,096,000 bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(params.colorFormat), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 cleared.data());
    // Allocates the levels below level 0, here 11 in all for 1280 by 800. Without them a texture
    // with a mipmapped filter is incomplete and cannot be sampled.
    glGenerateMipmap(GL_TEXTURE_2D);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTextureId, 0);
}

void FBO::attachDepth(const Params& params) {
    if (!params.depthAsTexture) {
        depthRenderbufferId = makeRenderbuffer(params.depthFormat, params.samples, GL_DEPTH_ATTACHMENT);
        return;
    }
    if (params.samples >= 1) {
        depthTextureId = makeMultisampleTexture(params.depthFormat, params.samples, GL_DEPTH_ATTACHMENT);
        return;
    }
    glGenTextures(1, &depthTextureId);
    glBindTexture(GL_TEXTURE_2D, depthTextureId);
    // The GL default minifying filter expects mip levels, which this texture lacks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(params.depthFormat), width, height, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTextureId, 0);
}

GLuint FBO::makeRenderbuffer(GLenum format, int samples, GLenum attachment) const {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples >= 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    return renderbuffer;
}

GLuint FBO::makeMultisampleTexture(GLenum format, int samples, GLenum attachment) const {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    // GL_TRUE fixes the sample locations. GL demands that of a multisampled texture sharing a
    // frame buffer with a renderbuffer, as when only one of colour and depth is a texture.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, width, height, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture, 0);
    return texture;
}
