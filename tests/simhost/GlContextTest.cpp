#include "fixtures/GlTest.h"

#include <cstdlib>
#include <string>

namespace {

class GlContextTest : public korvid::test::GlTest {};

TEST_F(GlContextTest, OffersCompatibilityProfileOfVersion46) {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_EQ(major * 10 + minor, 46);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
}

// The test command runs some programs a second time on zink, over the Vulkan software driver:
// the renderer is the driver the loader was told to use, so no such run falls back unnoticed.
TEST_F(GlContextTest, RunsOnTheDriverTheLoaderIsToldToUse) {
    const char* asked = std::getenv("MESA_LOADER_DRIVER_OVERRIDE");
    const std::string driver = asked != nullptr ? asked : "llvmpipe";
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_TRUE(renderer.starts_with(driver)) << renderer;
    if (driver == "zink") {
        EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    }
}

} // namespace
