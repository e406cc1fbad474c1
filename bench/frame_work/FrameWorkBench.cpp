// Each built-in preset's frame at 1920x1080 through a live controller, made as the plug-in's
// enable makes it, against the work the frame's design mandates, measured side by side in one run:
// alternating blocks of simhost's frame alone, of frames with the controller's effects on, and of
// frames in which a renderer of the benchmark's own does only the mandated work (the depth copy
// when an active effect reads depth, the colour copy, the back buffer's copy and mipmaps, the
// active effects drawn with each run of pixel-by-pixel effects as one program, and the draw back
// into the simulator's frame buffer); and beside them the same work drawn effect by effect.
#include "gfx/FBO.h"
#include "gfx/Renderer.h"
#include "gfx/fx/Effect.h"
#include "gfx/chain/EffectChain.h"
#include "gfx/shader/QuadRender.h"
#include "plugin/Korvid.h"
#include "support/BenchSupport.h"
#include "support/LiveController.h"
#include "ui/Fonts.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

simhost::Host& host() {
    return bench::fullHdHost();
}

bool anyReadsDepth(const korvid::Korvid::EffectList& effects) {
    return std::any_of(effects.begin(), effects.end(), [](const auto& effect) { return effect->readsDepth(); });
}

// The mandated work of the controller's active effects, drawn by a renderer of its own.
class MandatedWork {
public:
    explicit MandatedWork(korvid::Korvid& controller)
        : controller(controller), renderer(nullptr, korvid::ui::Fonts::normal()) {}

    void setOn(bool on, bool fusedRuns = true) {
        fused = fusedRuns;
        depthHook.reset();
        windowHook.reset();
        if (!on) {
            return;
        }
        // The 3D phase is dispatched, and the depth copy taken, only with a subscriber there.
        if (anyReadsDepth(controller.getActiveEffects())) {
            depthHook = std::make_shared<gfx::FrameHookFunction>([](const gfx::RenderParams&) {});
            renderer.registerPhasePostModern3DCallback(depthHook);
        }
        windowHook =
            std::make_shared<gfx::FrameHookFunction>([this](const gfx::RenderParams& params) { draw(params); });
        renderer.registerPhasePreWindowCallback(windowHook);
    }

private:
    void draw(const gfx::RenderParams& params) {
        static const FBO::Params backBufferParams{true, false, false, GL_RGBA, GL_DEPTH_COMPONENT32F, 0};
        const int width = params.frameVariables->windowWidth;
        const int height = params.frameVariables->windowHeight;
        gfx::RenderObjects& objects = *params.renderObjects;
        FBO::SyncFboDimension(backBuffer, backBufferParams, width, height);
        glBlitNamedFramebuffer(objects.colorCopy->getId(), backBuffer->getId(), 0, 0, width, height, 0, 0, width,
                               height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        backBuffer->regenerateMipmaps();
        const auto colorCopy = objects.colorCopy;
        const GLint drawFramebuffer = objects.drawFramebuffer;
        objects.colorCopy = backBuffer;
        objects.readFramebuffer = objects.drawFramebuffer = static_cast<GLint>(backBuffer->getId());
        if (fused) {
            chain.draw(params, controller.getActiveEffects());
        } else {
            gfx::chain::EffectChain::drawEffectByEffect(params, controller.getActiveEffects());
        }
        objects.colorCopy = colorCopy;
        objects.drawFramebuffer = drawFramebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glViewport(0, 0, width, height);
        quad.use(&params);
        quad.setUniform("uTexture", backBuffer->getColorTextureId());
        glBindVertexArray(objects.fullScreenQuadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    korvid::Korvid& controller;
    bool fused = true;
    gfx::chain::EffectChain chain;
    gfx::Renderer renderer;
    gfx::shader::QuadRender quad;
    std::shared_ptr<FBO> backBuffer;
    gfx::FrameHook depthHook;
    gfx::FrameHook windowHook;
};

// A controller with the built-in presets, and the mandated work beside it; never destroyed, as
// when the simulator quits with the plug-in loaded.
struct LiveFrame : bench::LiveController {
    std::unique_ptr<MandatedWork> mandated;

    LiveFrame() : LiveController(host()) {
        host().asPlugin(pluginId, [this] { mandated = std::make_unique<MandatedWork>(*controller); });
        host().runFrame();
    }

    void select(const std::string& preset) {
        const auto& names = controller->getPresetNames();
        const auto found = std::find(names.begin(), names.end(), preset);
        if (found == names.end()) {
            std::cerr << "no preset " << preset << '\n';
            std::exit(1);
        }
        host().asPlugin(pluginId,
                        [&] { controller->onPresetSelect(static_cast<std::uint64_t>(found - names.begin())); });
    }

    enum class Drawing { simulatorAlone, controller, mandatedWork, effectByEffect };

    void draw(Drawing drawing) {
        host().asPlugin(pluginId, [&] {
            controller->setEffectsActive(drawing == Drawing::controller);
            mandated->setOn(drawing == Drawing::mandatedWork || drawing == Drawing::effectByEffect,
                            drawing == Drawing::mandatedWork);
        });
    }
};

LiveFrame& live() {
    static LiveFrame& made = *new LiveFrame();
    return made;
}

// The mean of a block's frames after its first, which may make frame buffers.
double blockMean(int frames) {
    bench::timedHostFrame();
    double total = 0;
    for (int frame = 1; frame < frames; ++frame) {
        total += bench::timedHostFrame();
    }
    return total / (frames - 1);
}

void presetFrame(benchmark::State& state, const std::string& preset) {
    constexpr int rounds = 3;
    constexpr int blockFrames = 4;
    using Drawing = LiveFrame::Drawing;
    LiveFrame& frame = live();
    frame.select(preset);
    double alone = 0;
    double real = 0;
    double mandated = 0;
    double byEffect = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            frame.draw(Drawing::simulatorAlone);
            alone += blockMean(blockFrames);
            frame.draw(Drawing::controller);
            bench::timedHostFrame();
            const std::size_t before = bench::frameAllocationCount();
            for (int timed = 1; timed < blockFrames; ++timed) {
                real += bench::timedHostFrame();
            }
            allocations += bench::frameAllocationCount() - before;
            frame.draw(Drawing::mandatedWork);
            mandated += blockMean(blockFrames);
            frame.draw(Drawing::effectByEffect);
            byEffect += blockMean(blockFrames);
        }
    }
    const double realFrame = real / (rounds * (blockFrames - 1)) - alone / rounds;
    const double mandatedFrame = (mandated - alone) / rounds;
    const double byEffectFrame = (byEffect - alone) / rounds;
    state.SetIterationTime(realFrame);
    state.counters["mandated ms"] = mandatedFrame * 1000.0;
    state.counters["real/mandated (goal <=1.05)"] = realFrame / mandatedFrame;
    state.counters["effect-by-effect ms"] = byEffectFrame * 1000.0;
    state.counters["real/effect-by-effect"] = realFrame / byEffectFrame;
    state.counters["allocations/frame (goal 0)"] =
        static_cast<double>(allocations) / static_cast<double>(rounds * (blockFrames - 1));
}

const bool registered = [] {
    for (const char* preset : {"Default", "Cinematic", "Golden Hour", "Vintage", "Crisp"}) {
        benchmark::RegisterBenchmark(("realOverMandatedFrame/" + std::string(preset)).c_str(),
                                     [preset](benchmark::State& state) { presetFrame(state, preset); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
