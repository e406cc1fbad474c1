#include "gfx/GLFont.h"
#include "gfx/api/Functions.h"
#include "gfx/api/UiDrawing.h"
#include "gfx/shader/FontRenderer.h"
#include "gfx/shader/GrayscaleTextureQuad.h"
#include "gfx/shader/OverridableTextureQuad.h"
#include "gfx/shader/ScreenSpaceLine.h"
#include "gfx/shader/UiPrograms.h"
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

struct UiBench {
    UiBench() {
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glViewport(0, 0, width, height);
        frame.windowWidth = width;
        frame.windowHeight = height;
        drawing.fillTable(table);
        glGenTextures(1, &icon);
        glBindTexture(GL_TEXTURE_2D, icon);
        const std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int index = 0; index < 200; ++index) {
            labels.push_back(fmt::format("Label {} of the control window", index));
        }
    }

    // What the widget toolkit queues in one frame, on a few layers.
    void frameOfUi() {
        table.clearUiCommands();
        for (int index = 0; index < 200; ++index) {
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
            table.drawText(true, layer + 10, labels[index], 14, {x + 20, y + 12}, {1, 1, 1, 1}, nullptr);
        }
        table.flushUiCommands();
        glFinish();
    }

    std::unique_ptr<simhost::GlContext> context = simhost::GlContext::create();
    GLuint colorBuffer = 0;
    GLuint framebuffer = 0;
    GLuint icon = 0;
    FrameVariables frame;
    gfx::RenderObjects renderObjects;
    gfx::api::Functions table;
    gfx::shader::ScreenSpaceLine screenSpaceLine;
    gfx::shader::Shader coloredTriangles = gfx::shader::makeScreenspaceColoredTriangles();
    gfx::shader::OverridableTextureQuad overridableTextureQuad;
    gfx::shader::GrayscaleTextureQuad grayscaleTextureQuad;
    gfx::shader::FontRenderer fontRenderer;
    gfx::shader::Shader coloredPoint = gfx::shader::makeColoredPoint();
    gfx::api::UiDrawing drawing{
        {screenSpaceLine, coloredTriangles, overridableTextureQuad, grayscaleTextureQuad, fontRenderer, coloredPoint},
        std::make_shared<GLFont>(fontPath),
        {&frame, &renderObjects, &table}};
    std::vector<std::string> labels;
    std::vector<glm::vec2> panel;
    const std::vector<std::uint32_t> panelIndices{0, 1, 2, 0, 2, 3};
};

void BM_UiFrame(benchmark::State& state) {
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
