#pragma once

#include "updater/model/ui_params.h"
#include "updater/model/updater.h"
#include "updater/ui/home_page.h"
#include "updater/ui/home_page_model.h"

#include <chrono>
#include <memory>
#include <vector>

struct GLFWwindow;

namespace updater {

// The window host: one GLFW window with Dear ImGui, showing the home page, and the one loop that
// moves the engine's transfers on between frames.
class MyApp {
public:
    static constexpr const char* appTitle = "Korvid Updater";

    MyApp(const UiParams& params, UpdaterServices services);
    ~MyApp();
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    // Until the user closes the window.
    int run();
    // One turn: input, the engine's work, one drawn frame.
    void frame();

    HomePageModel& model() { return *pageModel; }

    // Draws one more frame and returns it as RGB rows, top row first.
    std::vector<unsigned char> captureFrame(int& width, int& height);

private:
    void readBackBuffer();

    const UiParams& params;
    EventLoop& loop;
    GLFWwindow* window = nullptr;
    std::unique_ptr<HomePageModel> pageModel;
    std::unique_ptr<HomePage> page;
    bool captureRequested = false;
    int capturedWidth = 0;
    int capturedHeight = 0;
    std::vector<unsigned char> captured;
};

} // namespace updater
