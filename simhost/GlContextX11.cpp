/*
 * Builds a compatibility context of the requested version on Mesa's software renderer and keeps
 * the X objects out of the header. create() gathers the server, display, context and pbuffer in a
 * local System and wraps it in a GlContext only when the steps have succeeded. Until then the
 * local owns them, so a throw on the way releases what exists. The environment is set first and
 * GLEW is loaded last, once the context is current.
 */
#include "simhost/GlContext.h"

#include "simhost/XvfbServer.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace simhost {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// Mesa exposes 4.6 compatibility on llvmpipe only when asked, and no more than it is told; this
// must happen before the driver loads, i.e. before the first context is made.
void selectSoftwareGl(const GlVersion& version) {
    // Version 3.3 gives "3.3COMPAT" and 3 * 100 + 3 * 10 = "330"; version 4.6 gives "4.6COMPAT"
    // and "460".
    const std::string gl = std::to_string(version.major) + "." + std::to_string(version.minor) + "COMPAT";
    const std::string glsl = std::to_string(version.major * 100 + version.minor * 10);
    setenv("MESA_GL_VERSION_OVERRIDE", gl.c_str(), 1);
    setenv("MESA_GLSL_VERSION_OVERRIDE", glsl.c_str(), 1);
    // Mesa offers direct state access on any context; a driver of an older version need not.
    if (version.major < 4 || (version.major == 4 && version.minor < 5)) {
        // The minus sign takes the extension out of Mesa's list. A request for 4.4 loses it, while
        // 4.5 keeps it, because direct state access is core from that version on.
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_direct_state_access", 1);
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

GLXFBConfig chooseConfig(Display* display) {
    // Pairs of name and value, closed by None. The sizes are minimums, so a configuration with
    // deeper channels can match too.
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0) {
        throw std::runtime_error("no GLX frame-buffer configuration with a pbuffer");
    }
    GLXFBConfig chosen = configs[0];
    XFree(configs);
    return chosen;
}

} // namespace

// The display, context and pbuffer, released in the reverse order; a private server outlives them.
struct GlContext::System {
    // Members are destroyed after the destructor body has run, so this reference to the server is
    // dropped only once the display is closed.
    std::shared_ptr<XvfbServer> server;
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;

    // Copes with a System from any stage of create(): without a display nothing else was made, and
    // the pbuffer and the context are checked one by one. The context is released from the thread
    // first, since one that is still current is not destroyed at once.
    ~System() {
        if (display == nullptr) {
            return;
        }
        glXMakeContextCurrent(display, None, None, nullptr);
        if (pbuffer != 0) {
            glXDestroyPbuffer(display, pbuffer);
        }
        if (context != nullptr) {
            glXDestroyContext(display, context);
        }
        XCloseDisplay(display);
    }
};

GlContext::GlContext(std::unique_ptr<System> system) : system(std::move(system)) {}

// Defaulted here because unique_ptr needs the complete System to delete it, and the header only
// declares that type.
GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::create(const GlVersion& version) {
    selectSoftwareGl(version);
    auto system = std::make_unique<System>();
    system->server = XvfbServer::ensureDisplay();
    system->display = XOpenDisplay(nullptr);
    if (system->display == nullptr) {
        throw std::runtime_error("cannot open the X display");
    }
    GLXFBConfig config = chooseConfig(system->display);

    auto createContext = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (createContext == nullptr) {
        throw std::runtime_error("glXCreateContextAttribsARB is missing");
    }
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                     version.major,
                                     GLX_CONTEXT_MINOR_VERSION_ARB,
                                     version.minor,
                                     GLX_CONTEXT_PROFILE_MASK_ARB,
                                     GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                     None};
    // The null argument means that no other context shares its objects, and True asks for direct
    // rendering.
    system->context = createContext(system->display, config, nullptr, True, contextAttributes);
    if (system->context == nullptr) {
        throw std::runtime_error("cannot create an OpenGL " + std::to_string(version.major) + "." +
                                 std::to_string(version.minor) + " compatibility context");
    }

    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    system->pbuffer = glXCreatePbuffer(system->display, config, pbufferAttributes);
    if (!glXMakeContextCurrent(system->display, system->pbuffer, system->pbuffer, system->context)) {
        throw std::runtime_error("cannot make the OpenGL context current");
    }
    // Has GLEW look up entry points even where the driver does not list their extension; it only
    // works if set before glewInit.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        throw std::runtime_error("cannot load OpenGL entry points");
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<GlContext>(new GlContext(std::move(system)));
}

} // namespace simhost
