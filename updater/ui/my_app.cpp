/*
 * Owns the window and its OpenGL context, and runs input, transfers and drawing in turn on one
 * thread. The constructor builds window, ImGui, back ends, model and page in that order, and the
 * destructor undoes them in reverse. Each frame lets the event loop progress first, so the page
 * draws the state its callbacks left.
 */
#include "updater/ui/my_app.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <stdexcept>

namespace updater {
namespace {

// Only the horizontal scale is used; with no monitor, or a scale of zero, it falls back to 1.
float displayScale() {
    float x = 1.0f;
    float y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorContentScale(monitor, &x, &y);
    }
    return x > 0.0f ? x : 1.0f;
}

} // namespace

// The loop reference is taken here, before services is moved into the model below.
MyApp::MyApp(const UiParams& params, UpdaterServices services) : params(params), loop(services.loop) {
    if (glfwInit() == GLFW_FALSE) {
        throw std::runtime_error("Cannot open a window: no display");
    }
    const float scale = displayScale();
    window = glfwCreateWindow(static_cast<int>(params.currentSize.width * scale),
                              static_cast<int>(params.currentSize.height * scale), appTitle, nullptr, nullptr);
    if (window == nullptr) {
        // A throwing constructor never reaches the destructor, so GLFW is shut down here.
        glfwTerminate();
        throw std::runtime_error("Cannot open a window with OpenGL");
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Keeps ImGui from writing its settings file.
    ImGui::GetIO().IniFilename = nullptr;
    widgets::applyGreyTheme(scale);
    const widgets::Fonts fonts = widgets::loadFonts(scale);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    const std::filesystem::path rootPath = services.workingDirectory / "..";
    pageModel = std::make_unique<HomePageModel>(rootPath, std::move(services));
    page = std::make_unique<HomePage>(appTitle, *pageModel, params, fonts, scale);
}

// The page refers to the model, so it goes first. The back ends need the ImGui context, and the
// OpenGL one also needs the window's context, so both are shut down before those are destroyed.
MyApp::~MyApp() {
    page.reset();
    pageModel.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
}

int MyApp::run() {
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        frame();
    }
    return 0;
}

void MyApp::frame() {
    glfwPollEvents();
    // Waiting on the network doubles as the frame pacing while transfers run.
    loop.runOnce(std::chrono::milliseconds(loop.hasWork() ? 15 : 0));
    // With no transfers running, sleeps until input arrives or 50 ms pass, so an idle window still
    // draws up to about 20 frames a second.
    if (!loop.hasWork()) {
        glfwWaitEventsTimeout(0.05);
    }

    ImGui_ImplOpenGL3_NewFrame();
    // The back end has the font atlas on the GPU by now: its pixels need not stay in memory too.
    ImGui::GetIO().Fonts->ClearTexData();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    page->draw();
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, after which the back buffer's content is undefined.
    if (captureRequested) {
        readBackBuffer();
    }
    glfwSwapBuffers(window);
    pageModel->frameDrawn();
}

std::vector<unsigned char> MyApp::captureFrame(int& width, int& height) {
    captureRequested = true;
    frame();
    captureRequested = false;
    width = capturedWidth;
    height = capturedHeight;
    return std::move(captured);
}

void MyApp::readBackBuffer() {
    glfwGetFramebufferSize(window, &capturedWidth, &capturedHeight);
    const std::size_t stride = static_cast<std::size_t>(capturedWidth) * 3;
    std::vector<unsigned char> rows(stride * static_cast<std::size_t>(capturedHeight));
    // By default GL pads rows to 4 bytes: a row 5 pixels wide would take 16 bytes instead of 15
    // and no longer fit the stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, capturedWidth, capturedHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom.
    captured.resize(rows.size());
    // With 4 rows, row 0 from GL lands in row 3 of the result.
    for (int y = 0; y < capturedHeight; ++y) {
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    captured.begin() + static_cast<std::ptrdiff_t>((capturedHeight - 1 - y) * stride));
    }
}

} // namespace updater
