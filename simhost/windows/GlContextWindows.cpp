/*
 * Makes an OpenGL 4.6 compatibility context on Windows, bound to a small window that is never
 * shown. A context with chosen attributes can only be asked for through an extension, so a plain
 * context is first made on the same device context, used to look the function up, and deleted. The
 * handles gather in one System object as they are made, so an exception at any step releases those
 * obtained so far. On success the new context is current on the calling thread and the GL entry
 * points are loaded.
 */
#include "simhost/GlContext.h"

#include "simhost/windows/WideText.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace simhost {

namespace {

constexpr wchar_t kWindowClass[] = L"simhost GL";

// Call this directly after the failing system call: the error code is kept per thread, and another
// call in between may replace it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (" + systemErrorText(GetLastError()) + ")");
}

HWND createHiddenWindow() {
    WNDCLASSW windowClass{};
    // The window gets a device context of its own for life, so the pixel format and the GL context
    // stay tied to one and the same DC.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass); // fails harmlessly when a context was made before
    HWND window = CreateWindowExW(0, kWindowClass, L"simhost", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (window == nullptr) {
        fail("cannot create the GL context's window");
    }
    return window;
}

void choosePixelFormat(HDC deviceContext) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    // Windows returns the nearest format it has, which need not match each field asked for. A
    // window's pixel format can be set only once, so both contexts share this choice.
    int chosen = ChoosePixelFormat(deviceContext, &format);
    if (chosen == 0 || !SetPixelFormat(deviceContext, chosen, &format)) {
        fail("no pixel format with OpenGL");
    }
}

// wglCreateContextAttribsARB is reached only through a context that is current.
PFNWGLCREATECONTEXTATTRIBSARBPROC findCreateContextAttribs(HDC deviceContext) {
    // Needs the pixel format already set on the device context; without one no GL context can be
    // made.
    HGLRC bootstrap = wglCreateContext(deviceContext);
    if (bootstrap == nullptr || !wglMakeCurrent(deviceContext, bootstrap)) {
        fail("cannot create a first OpenGL context");
    }
    // The lookup works only while a context is current. The address belongs to the pixel format,
    // so it stays usable after the first context is gone, as the final one uses the same device
    // context.
    auto createContext = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(bootstrap);
    if (createContext == nullptr) {
        // Thrown without the system's error text, since the two clean-up calls above may have
        // replaced the code.
        throw std::runtime_error("wglCreateContextAttribsARB is missing");
    }
    return createContext;
}

} // namespace

// The hidden window, its device context and the GL context, released in the reverse order.
struct GlContext::System {
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC context = nullptr;

    // Each handle is tested because create can throw with only some of them set. The context is
    // made non-current before its deletion, and the DC is released while its window still exists.
    // DestroyWindow works only on the thread that created the window.
    ~System() {
        if (context != nullptr) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
        }
        if (deviceContext != nullptr) {
            ReleaseDC(window, deviceContext);
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }
};

GlContext::GlContext(std::unique_ptr<System> system) : system(std::move(system)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the full
// definition of System.
GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::create(const GlVersion& version) {
    // Mesa's offer under wine is fixed by its variables before wine starts (scripts/wine-run.sh):
    // an older context cannot be asked for from in here.
    if (version.major != 4 || version.minor != 6) {
        throw std::runtime_error("an OpenGL context older than 4.6 is offered on Linux only");
    }
    auto system = std::make_unique<System>();
    system->window = createHiddenWindow();
    system->deviceContext = GetDC(system->window);
    choosePixelFormat(system->deviceContext);
    auto createContext = findCreateContextAttribs(system->deviceContext);
    // Name and value pairs, closed by a single 0 that ends the list.
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              version.major,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              version.minor,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                              0};
    system->context = createContext(system->deviceContext, nullptr, attributes);
    if (system->context == nullptr) {
        fail("cannot create an OpenGL 4.6 compatibility context");
    }
    if (!wglMakeCurrent(system->deviceContext, system->context)) {
        fail("cannot make the OpenGL context current");
    }
    // Must be set before glewInit, which reads it to load entry points the driver does not list
    // among its extensions. glewInit in turn needs the context made current above.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        throw std::runtime_error("cannot load OpenGL entry points");
    }
    return std::unique_ptr<GlContext>(new GlContext(std::move(system)));
}

} // namespace simhost
