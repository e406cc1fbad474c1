#pragma once

#include "gfx/FBO.h"
#include "gfx/fx/ChoiceBuilds.h"
#include "gfx/fx/GlobalUniform.h"
#include "gfx/fx/Pass.h"
#include "gfx/fx/PassChoices.h"
#include "gfx/fx/Var.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
struct RenderParams;
}

namespace kwui {
class ImControlWindow;
}

namespace gfx::fx {

// The output of the one-pass colour effects: the same 8-bit RGBA texture as the controller's back
// buffer, so every component a colour shader writes is clamped to 0..1.
inline const FBO::Params colorEffectOutputParams{true, false, false, GL_RGBA, GL_DEPTH_COMPONENT32F, 0};

// A post-processing effect: ordered shader passes drawing into an output frame buffer, the values
// its own code reads (vars) and the values that drive its programs' uniforms (global uniforms).
// Always owned by a shared pointer made for its concrete class.
class Effect : public std::enable_shared_from_this<Effect> {
public:
    Effect(std::string name, const FBO::Params& outputParams);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const std::string& getName() const { return name; }
    const std::map<std::string, Var>& getVars() const { return vars; }
    std::map<std::string, Var>& getVars() { return vars; }
    const std::map<std::string, GlobalUniform>& getGlobalUniforms() const { return globalUniforms; }
    std::map<std::string, GlobalUniform>& getGlobalUniforms() { return globalUniforms; }
    std::vector<Pass>& getWindowPasses() { return windowPasses; }
    // Whether its passes read the frame's depth copy.
    bool readsDepth() const { return depthInput; }
    // Whether each output pixel follows from the same input pixel, its position and the time alone,
    // so that a run of such effects can be drawn by one program.
    bool worksPixelByPixel() const { return pixelByPixel; }

    void resetValues();
    void initGlobalUniforms();
    // The effect's item in the "Advanced" sub-menu; it holds the effect weakly and opens its
    // control window.
    void registerDebugControlsMenu();
    // Takes the effect's item out of the "Advanced" menu, for a chain that replaces this one.
    void unregisterDebugControlsMenu();

    virtual void on3DPass(const RenderParams& params, Pass& pass) {}
    virtual void onWindowPass(const RenderParams& params, Pass& pass) {}
    virtual void onModern3DCallback(const RenderParams& params);
    virtual void onWindowCallback(const RenderParams& params);
    virtual void onUICallback(const RenderParams& params);
    // The control window's content, drawn into the current immediate-mode window.
    virtual void buildDebugUI();
    virtual void preWindowCallback(const RenderParams& params);
    virtual void postWindowCallback(const RenderParams& params);
    virtual void initDebugControls();
    // Brings values the effect's own code keeps into its passes' uniforms, before they are drawn.
    virtual void updatePassValues() {}
    // Which build of its window pass's source its current values call for, and the definitions
    // that build puts before the source: a run's program is made for one build of each effect.
    int windowPassVariant() const;
    std::string windowPassDefinitions() const;

protected:
    // Not virtual: the shared owner destroys the concrete class, and nothing may delete an Effect.
    ~Effect() = default;

    // Shows the control window, made by `make` on first use.
    void showControlWindow(const std::function<std::shared_ptr<kwui::ImControlWindow>()>& make);
    void setVars(const std::vector<Var>& list);
    void setGlobalUniforms(const std::vector<GlobalUniform>& list);
    // Draws the full-screen quad through the pass's program, or its build for the current choices,
    // into the output frame buffer.
    void drawFullScreenPass(const RenderParams& params, const Pass& pass);
    void drawFullScreenPass(const RenderParams& params, shader::Shader& program);

    bool globalUniformsLinked = false;
    bool depthInput = false;
    bool pixelByPixel = false;
    std::string name;
    FBO::Params outputParams;
    std::shared_ptr<FBO> outputFbo;
    std::vector<Pass> passes3D;
    std::vector<Pass> windowPasses;
    std::map<std::string, Var> vars;
    std::map<std::string, GlobalUniform> globalUniforms;
    // The window pass's uniforms that choose its build.
    PassChoices windowPassChoices;
    ChoiceBuilds windowPassBuilds;
    // Last, so that it goes first: the window stops drawing before the values it shows go.
    std::shared_ptr<kwui::ImControlWindow> debugControlWindow;
    std::shared_ptr<std::function<void()>> debugControlsMenuItem;

private:
    // The first window pass's program, which holds the values the choices are read from.
    const shader::Shader* windowPassProgram() const;
    void linkPasses(const std::vector<Pass>& passes);
    void buildVarControls();
    void buildGlobalUniformControls();
    void buildPassControls(const char* header, std::vector<Pass>& passes);
    void buildPassUniformControls(Pass& pass);
};

} // namespace gfx::fx
