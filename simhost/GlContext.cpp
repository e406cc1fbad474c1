/*
 * Makes an OpenGL 4.6 compatibility context on Mesa's software renderer, without a visible window,
 * and leaves it current on the calling thread. create() works in a fixed order: environment,
 * display server, X connection, frame-buffer configuration, context, pbuffer, entry points. Each
 * handle is stored in the result as soon as it exists, so when a later step throws, the destructor
 * releases what was made so far.
 */
#include "simhost/GlContext.h"

#include "simhost/XvfbServer.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdlib>
#include <stdexcept>

namespace simhost {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// Mesa exposes 4.6 compatibility on llvmpipe only when asked; this must happen before the
// driver loads, i.e. before the first context is made.
void selectSoftwareGl() {
    // The final 1 replaces a value already in the environment, so Mesa settings made outside do
    // not change the renderer.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.6COMPAT", 1);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

GLXFBConfig chooseConfig(Display* display) {
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_RED_SIZE,      8,               GLX_GREEN_SIZE,  8,
                              GLX_BLUE_SIZE,     8,               GLX_ALPHA_SIZE,  8,
                              GLX_DEPTH_SIZE,    24,              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0) {
        throw std::runtime_error("no GLX frame-buffer configuration with a pbuffer");
    }
    // The handle is copied out before XFree, which frees only the array that held it; the
    // configuration stays valid while the display is open.
    GLXFBConfig chosen = configs[0];
    XFree(configs);
    return chosen;
}

} // namespace

std::unique_ptr<GlContext> GlContext::create() {
    selectSoftwareGl();
    std::unique_ptr<GlContext> result(new GlContext());
    // XOpenDisplay(nullptr) takes the display name from DISPLAY, so the server has to be ensured
    // first.
    result->server = XvfbServer::ensureDisplay();
    result->xDisplay = XOpenDisplay(nullptr);
    if (result->xDisplay == nullptr) {
        throw std::runtime_error("cannot open the X display");
    }
    GLXFBConfig config = chooseConfig(result->xDisplay);

    auto createContext = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (createContext == nullptr) {
        throw std::runtime_error("glXCreateContextAttribsARB is missing");
    }
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                     4,
                                     GLX_CONTEXT_MINOR_VERSION_ARB,
                                     6,
                                     GLX_CONTEXT_PROFILE_MASK_ARB,
                                     GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                     None};
    GLXContext context = createContext(result->xDisplay, config, nullptr, True, contextAttributes);
    if (context == nullptr) {
        throw std::runtime_error("cannot create an OpenGL 4.6 compatibility context");
    }
    result->context = context;

    // GLX needs a drawable to make the context current; Host binds a framebuffer object for its
    // drawing, so 16x16 is enough.
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    result->pbuffer = glXCreatePbuffer(result->xDisplay, config, pbufferAttributes);
    if (!glXMakeContextCurrent(result->xDisplay, result->pbuffer, result->pbuffer, context)) {
        throw std::runtime_error("cannot make the OpenGL context current");
    }
    // glewInit reads this flag, so it is set before the call; the context must be current by then.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        throw std::runtime_error("cannot load OpenGL entry points");
    }
    return result;
}

GlContext::~GlContext() {
    if (xDisplay == nullptr) {
        return;
    }
    // A context that is still current is not destroyed at once, so it is let go first. The display
    // closes last because the calls before it use it.
    glXMakeContextCurrent(xDisplay, None, None, nullptr);
    if (pbuffer != 0) {
        glXDestroyPbuffer(xDisplay, pbuffer);
    }
    if (context != nullptr) {
        glXDestroyContext(xDisplay, static_cast<GLXContext>(context));
    }
    XCloseDisplay(xDisplay);
}

} // namespace simhost
