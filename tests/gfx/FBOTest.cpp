/*
 * Creates frame buffers through FBO::SyncFboDimension and asks OpenGL itself what came of them. A
 * shared table of attachment parameters feeds the cases, which look at completeness, attachment
 * kinds, cleared pixels and depth, and mipmaps. Others follow the shared pointer through resizing
 * and release, since the sync call replaces the object it points to while earlier holders keep
 * theirs. Cases that bind a frame buffer bind 0 again at their end.
 */
#include "gfx/FBO.h"
#include "fixtures/GlTest.h"

#include <array>
#include <memory>

namespace {

using korvid::test::readPixels;

class FBOTest : public korvid::test::GlTest {};

// Parameters for one frame buffer and which of its attachments must be textures; where a flag is
// false the getter must return 0.
struct AttachmentCase {
    const char* label;
    FBO::Params params;
    bool colorTexture;
    bool depthTexture;
};

// Other cases pick entries by index, so the order matters. A depth texture is expected only where
// the second and third flags are both set: the first entry sets just the third, the fourth just
// the second, and neither has one.
const std::array<AttachmentCase, 5> attachmentCases{{
    {"colour texture only", {true, false, true, GL_RGB8, GL_DEPTH_COMPONENT24, 0}, true, false},
    {"colour render buffer", {false, false, false, GL_RGBA8, GL_DEPTH_COMPONENT24, 0}, false, false},
    {"depth texture", {false, true, true, GL_RGB8, GL_DEPTH_COMPONENT24, 0}, false, true},
    {"depth render buffer", {true, true, false, GL_RGBA8, GL_DEPTH_COMPONENT24, 0}, true, false},
    {"multisampled", {true, true, true, GL_RGBA8, GL_DEPTH_COMPONENT32F, 4}, true, true},
}};

TEST_F(FBOTest, MakesCompleteFrameBuffersThatDrawAndKeepTheCallersBinding) {
    // Reading and drawing get two different frame buffers, so putting one name back for both
    // bindings would be noticed.
    std::shared_ptr<FBO> callerRead;
    FBO::SyncFboDimension(callerRead, attachmentCases[0].params, 4, 4);
    std::shared_ptr<FBO> callerDraw;
    FBO::SyncFboDimension(callerDraw, attachmentCases[0].params, 4, 4);
    for (const AttachmentCase& testCase : attachmentCases) {
        SCOPED_TRACE(testCase.label);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, callerRead->getId());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, callerDraw->getId());
        std::shared_ptr<FBO> fbo;
        FBO::SyncFboDimension(fbo, testCase.params, 33, 17);

        GLint read = 0;
        GLint draw = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        EXPECT_EQ(read, static_cast<GLint>(callerRead->getId()));
        EXPECT_EQ(draw, static_cast<GLint>(callerDraw->getId()));
        EXPECT_TRUE(fbo->isValid());
        EXPECT_EQ(fbo->getWidth(), 33);
        EXPECT_EQ(fbo->getHeight(), 17);
        EXPECT_EQ(fbo->getColorTextureId() != 0, testCase.colorTexture);
        EXPECT_EQ(fbo->getDepthTextureId() != 0, testCase.depthTexture);

        // glReadPixels cannot read a multisampled frame buffer directly, so that entry is checked
        // only for its attachments.
        if (testCase.params.samples < 1) {
            fbo->bind();
            glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Position 32, 16 is the last pixel of a 33 x 17 buffer, so the clear must have
            // reached the far corner. The values are 0.2, 0.4 and 0.6 times 255; a format without
            // alpha reads back 255 there.
            auto pixels = readPixels(fbo->getId(), 32, 16, 1, 1);
            EXPECT_EQ(pixels, (std::vector<std::uint8_t>{51, 102, 153, 255}));
            // No case sets the viewport itself, so this size must come from bind().
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], 33);
            EXPECT_EQ(viewport[3], 17);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FBOTest, MultisampledAttachmentsAreMultisampleTextures) {
    std::shared_ptr<FBO> fbo;
    FBO::SyncFboDimension(fbo, attachmentCases[4].params, 16, 16);
    for (GLuint texture : {fbo->getColorTextureId(), fbo->getDepthTextureId()}) {
        GLint samples = 0;
        glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_SAMPLES, &samples);
        EXPECT_EQ(samples, 4);
    }
}

TEST_F(FBOTest, DepthTextureHoldsTheClearedDepth) {
    std::shared_ptr<FBO> fbo;
    FBO::SyncFboDimension(fbo, attachmentCases[2].params, 8, 8);
    fbo->bind();
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    // One value for each of the 8 x 8 pixels.
    std::vector<float> depth(64);
    glGetTextureImage(fbo->getDepthTextureId(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                      static_cast<GLsizei>(depth.size() * sizeof(float)), depth.data());
    for (float value : depth) {
        // A 24-bit depth buffer cannot hold 0.25 exactly, so about one step of its scale is
        // allowed.
        EXPECT_NEAR(value, 0.25f, 1.0f / (1 << 24));
    }
    // The clear depth belongs to the context and would carry over into later cases; 1.0 is
    // OpenGL's default.
    glClearDepth(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FBOTest, SyncRemakesOnlyForANewSizeAndEarlierHoldersKeepTheirs) {
    FBO::Params params = attachmentCases[0].params;
    std::shared_ptr<FBO> fbo;
    FBO::SyncFboDimension(fbo, params, 20, 10);
    std::shared_ptr<FBO> first = fbo;

    FBO::Params otherParams = attachmentCases[2].params;
    // Same size but other parameters: the existing object stays, so a caller cannot switch formats
    // by syncing alone.
    FBO::SyncFboDimension(fbo, otherParams, 20, 10);
    EXPECT_EQ(fbo, first);

    FBO::SyncFboDimension(fbo, params, 20, 11);
    EXPECT_NE(fbo, first);
    EXPECT_EQ(fbo->getHeight(), 11);
    // The copy in first still owns the old object, so its OpenGL names must outlive the
    // replacement.
    EXPECT_TRUE(glIsFramebuffer(first->getId()));
    EXPECT_EQ(first->getWidth(), 20);
}

TEST_F(FBOTest, ZeroSizeIsIncompleteStaysUntilResizedAndReleasesItsObjects) {
    FBO::Params params = attachmentCases[2].params;
    std::shared_ptr<FBO> fbo;
    // An attachment with no width makes the frame buffer incomplete. Syncing again at this size
    // must keep the object, or a minimised window would cause a new one on each call.
    FBO::SyncFboDimension(fbo, params, 0, 600);
    EXPECT_FALSE(fbo->isValid());
    std::shared_ptr<FBO> incomplete = fbo;
    FBO::SyncFboDimension(fbo, params, 0, 600);
    EXPECT_EQ(fbo, incomplete);

    // The names are noted while the object is alive, as they are needed to ask about it after its
    // release.
    GLuint framebuffer = incomplete->getId();
    GLuint depthTexture = incomplete->getDepthTextureId();
    GLint colorRenderbuffer = 0;
    // The colour attachment is a render buffer here, so its name is asked from OpenGL rather than
    // from a texture getter.
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &colorRenderbuffer);
    ASSERT_NE(colorRenderbuffer, 0);
    // Both pointers share one object, so it is destroyed only when the second is reset.
    fbo.reset();
    incomplete.reset();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(depthTexture));
    EXPECT_FALSE(glIsRenderbuffer(static_cast<GLuint>(colorRenderbuffer)));
}

TEST_F(FBOTest, MipmapsOfTheColourTextureFollowItsLevelZero) {
    std::shared_ptr<FBO> fbo;
    FBO::SyncFboDimension(fbo, attachmentCases[0].params, 4, 4);
    fbo->bind();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fbo->regenerateMipmaps();
    std::array<std::uint8_t, 3> smallest{};
    // Level 2 of a 4 x 4 texture is a single pixel (4, 2, 1), so three bytes hold it. It is red
    // only if the lower levels were made from the cleared level 0.
    glGetTextureImage(fbo->getColorTextureId(), 2, GL_RGB, GL_UNSIGNED_BYTE, 3, smallest.data());
    EXPECT_EQ(smallest, (std::array<std::uint8_t, 3>{255, 0, 0}));

    std::shared_ptr<FBO> renderbufferOnly;
    FBO::SyncFboDimension(renderbufferOnly, attachmentCases[1].params, 4, 4);
    GLint boundBefore = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    // Without a colour texture there is nothing to regenerate, and the caller's texture binding
    // must stay as it was.
    renderbufferOnly->regenerateMipmaps();
    GLint boundAfter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAfter);
    EXPECT_EQ(boundAfter, boundBefore);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
