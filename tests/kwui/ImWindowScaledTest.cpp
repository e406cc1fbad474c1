#include "ImWindowFixture.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>

namespace korvid::test {
namespace {

// Two pixels per boxel: the clip rectangles must be converted to pixels, or the content is cut away.
class ImWindowScaledTest : public SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("im-window-scaled", [](simhost::HostOptions& options) {
            options.width = 1920;
            options.height = 1080;
            options.uiScale = 2.0f;
        });
    }
};

TEST_F(ImWindowScaledTest, ClipsInPixelsAtTheSimulatorsUiScale) {
    auto window = asPlugin([] { return std::make_unique<ScriptedImWindow>(); });
    window->content = [] { ImGui::TextUnformatted("Depth of Field"); };
    host().runFrame();
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(window->getXWindow(), &left, &top, &right, &bottom);
    // Boxel (x, y) is pixel (2x, 2y); the text, drawn twice as large, sits below the top-left corner,
    // and nothing but background lies inside the window's frame below it.
    const int pixelLeft = 2 * left, pixelTop = 2 * top;
    auto pixels = host().readPixels();
    EXPECT_EQ(pixelAt(pixels, pixelLeft + 400, pixelTop - 400), (std::array<int, 3>{232, 232, 232}));
    EXPECT_GT(darkPixelsIn(pixels, pixelLeft, pixelTop - 80, pixelLeft + 300, pixelTop), 200);
    EXPECT_EQ(darkPixelsIn(pixels, pixelLeft + 10, pixelTop - 800, pixelLeft + 870, pixelTop - 100), 0);
}

} // namespace
} // namespace korvid::test
