/*
 * Times one frame of user interface drawing: 200 small shapes and 200 text labels are queued
 * through the command table, flushed, and waited for on the GPU. The icon texture and label
 * strings are made once in the constructor, so the timed loop does only the queueing and drawing.
 * It runs in its own GL context, without host frames.
 */
#include "fixtures/UiDrawingStack.h"
#include "simhost/GlContext.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include "support/BenchSupport.h"
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr const char* fontPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

struct UiBench : korvid::test::UiDrawingStack {
    UiBench() : UiDrawingStack(width, height, std::make_shared<GLFont>(fontPath)) {
        glGenTextures(1, &icon);
        glBindTexture(GL_TEXTURE_2D, icon);
        const std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Formatted ahead of time, so that building strings is not part of the measured frame.
        for (int index = 0; index < 200; ++index) {
            labels.push_back(fmt::format("Label {} of the control window", index));
        }
    }

    // What the widget toolkit queues in one frame, on a few layers.
    void frameOfUi() {
        table.clearUiCommands();
        for (int index = 0; index < 200; ++index) {
            // Lays the items out in 10 columns and 20 rows that fit the window: item 137 is in
            // column 7, row 13, at x = 1330, y = 676, and the last row starts at y = 988.
            const float x = static_cast<float>(index % 10) * 190.0f;
            const float y = static_cast<float>(index / 10) * 52.0f;
            const std::uint64_t layer = static_cast<std::uint64_t>(index % 4);
            switch (index % 4) {
            case 0:
                // The caller's own vertex list is reused, so only the drawing path is counted.
                panel.assign({{x, y}, {x + 180, y}, {x + 180, y + 40}, {x, y + 40}});
                table.drawColoredTris(true, layer, panel, panelIndices, {0.1f, 0.1f, 0.1f, 0.8f});
                break;
            case 1:
                table.drawTexturedRect(true, layer, {x, y, 16, 16}, icon, false, {0, 0, 0, 0});
                break;
            case 2:
                table.drawCircle(true, layer, {x + 8, y + 8}, 6, {1, 1, 1, 1});
                break;
            default:
                table.drawLine(true, layer, {x, y}, {x + 180, y}, {1, 1, 1, 1});
            }
            // Labels use layers 10 to 13, apart from the shapes' layers 0 to 3.
            table.drawText(true, layer + 10, labels[index], 14, {x + 20, y + 12}, {1, 1, 1, 1}, nullptr);
        }
        table.flushUiCommands();
        // Waits for the GPU, so the iteration's time includes the drawing and not just the handing
        // over of commands.
        glFinish();
    }

    GLuint icon = 0;
    std::vector<std::string> labels;
    std::vector<glm::vec2> panel;
    const std::vector<std::uint32_t> panelIndices{0, 1, 2, 0, 2, 3};
};

void BM_UiFrame(benchmark::State& state) {
    // The context comes first: the drawing stack compiles its programs when it is made.
    static const auto context = simhost::GlContext::create();
    // Static, so later repetitions reuse the same font, texture and arrays instead of building
    // them again.
    static UiBench bench;
    bench.frameOfUi(); // the first frame builds the atlas and grows the arrays
    bench::countAllocationsPerIteration(state, [&] {
        for (auto _ : state) {
            bench.frameOfUi();
        }
    });
}

BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
