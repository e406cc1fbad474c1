#pragma once

#include "fixtures/LogSoFar.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "kwui/ImWindow.h"

#include <imgui/imgui.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvid::test {

// RGB of one pixel of the 1920-pixel-wide simulator frame, counted from the bottom left.
inline std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
    std::size_t at = (static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// Pixels darker than the window's background: text and frames.
inline int darkPixelsIn(const std::vector<std::uint8_t>& pixels, int left, int bottom, int right, int top) {
    int dark = 0;
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            dark += pixelAt(pixels, x, y)[0] < 150 ? 1 : 0;
        }
    }
    return dark;
}

// An immediate-mode window whose content the test supplies.
class ScriptedImWindow : public kwui::ImWindow {
  public:
    ScriptedImWindow() : ImWindow(450, 500, xplm_WindowDecorationRoundRectangle, false) {}
    std::function<void()> content;
    int builds = 0;

    using ImWindow::translateImguiToBoxel;
    using ImWindow::translateToImguiSpace;

  protected:
    void doBuild() override {
        ++builds;
        if (content) {
            content();
        }
    }
};

// The stand-in simulator at 1920 x 1080 pixels and boxels, one scripted window at the default
// place (left 100, top 980, right 550, bottom 480) and a log of the test's own.
class ImWindowTest : public SimhostFixture {
  protected:
    static void SetUpTestSuite() {
        startHost("im-window", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
        });
    }

    void SetUp() override {
        logs = freshFolder("im-window-logs/" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        logger::init(logs);
        window = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
    }
    void TearDown() override {
        window.reset();
        logger::teardown();
    }

    std::string logText() { return logSoFar(logs); }

    // An ImGui position of the window in boxels (here also pixels).
    std::array<int, 2> boxelOf(ImVec2 position) const {
        std::array<int, 2> boxel{};
        window->translateImguiToBoxel(position.x, position.y, boxel[0], boxel[1]);
        return boxel;
    }
    std::array<int, 2> centreOf(ImVec2 min, ImVec2 max) const {
        return boxelOf(ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2));
    }

    void tap(std::array<int, 2> at) {
        host().mouse(xplm_MouseDown, at[0], at[1]);
        host().mouse(xplm_MouseUp, at[0], at[1]);
    }
    void drag(std::array<int, 2> from, std::array<int, 2> to) {
        host().mouse(xplm_MouseDown, from[0], from[1]);
        host().runFrame();
        host().mouse(xplm_MouseDrag, to[0], to[1]);
        host().runFrame();
        host().mouse(xplm_MouseUp, to[0], to[1]);
        host().runFrame();
    }

    std::filesystem::path logs;
    std::unique_ptr<ScriptedImWindow> window;
};

} // namespace korvid::test
