/*
 * Runs a post-processing effect: derived classes fill in the passes, vars and global uniforms, and
 * the callbacks here link, draw and show them. The first 3D or window callback ties global
 * uniforms to matching program uniforms; after that, push() carries their values across. A window
 * frame sizes the output buffer, hands the active passes to onWindowPass(), then copies the result
 * to the frame's draw buffer. The debug controls edit the same maps and passes in place, so
 * changes show in a later draw.
 */
#include "gfx/fx/Effect.h"

#include "XPLM.h"
#include "gfx/RenderParams.h"
#include "kwui/ImControl.h"
#include "kwui/ImControlWindow.h"
#include "plugin/XpSystemService.h"
#include "ui/Strings.h"

#include <fmt/format.h>
#include <imgui/imgui.h>

#include <utility>

namespace gfx::fx {

namespace {

// The null test comes first, so callers may use pass.shader once this returns true.
bool isRunnable(const Pass& pass) {
    return pass.shader && pass.shader->isValid();
}

// A global without a widget drives nothing, and types must match: a float32 global would not reach
// an int32 uniform of the same name.
bool links(const shader::Uniform& uniform, const GlobalUniform& global) {
    return uniform.linkable && global.uiData.controlKind != shader::UiWidget::none && global.type == uniform.type;
}

} // namespace

Effect::Effect(std::string name, const FBO::Params& outputParams) : name(std::move(name)), outputParams(outputParams) {}

// Follows the uniforms' current values, so pushes must come first. Without a program the answer is
// 0.
int Effect::windowPassVariant() const {
    const shader::Shader* program = windowPassProgram();
    return program ? windowPassChoices.variant(*program) : 0;
}

std::string Effect::windowPassDefinitions() const {
    const shader::Shader* program = windowPassProgram();
    return program ? windowPassChoices.definitions(*program) : std::string();
}

const shader::Shader* Effect::windowPassProgram() const {
    return windowPasses.empty() ? nullptr : windowPasses.front().shader.get();
}

// Vars need no push, since the effect's own code reads them. Before linking, push() reaches no
// uniform and initGlobalUniforms() delivers the defaults later.
void Effect::resetValues() {
    for (auto& [varName, var] : vars) {
        var.value = var.uiData.defaultValue;
    }
    for (auto& [uniformName, global] : globalUniforms) {
        global.value = global.uiData.defaultValue;
        global.push();
    }
}

// Links only once, so passes and global uniforms must be in place before the first 3D or window
// callback. Linking again would store each uniform twice.
void Effect::initGlobalUniforms() {
    if (globalUniformsLinked) {
        return;
    }
    linkPasses(passes3D);
    linkPasses(windowPasses);
    // A value set before the first run (a preset, a slider) must reach the program, so that the
    // shader never runs on its start values while the controls show others.
    for (auto& [uniformName, global] : globalUniforms) {
        global.push();
    }
    globalUniformsLinked = true;
}

void Effect::linkPasses(const std::vector<Pass>& passes) {
    for (const Pass& pass : passes) {
        if (!isRunnable(pass)) {
            continue;
        }
        for (auto& [uniformName, uniform] : pass.shader->getUniforms()) {
            auto global = globalUniforms.find(uniformName);
            if (global != globalUniforms.end() && links(*uniform, global->second)) {
                global->second.linkedUniforms.push_back(uniform);
            }
        }
    }
}

// Needs a shared owner already: called from a constructor, weak_from_this() would be empty and the
// menu item would do nothing.
void Effect::registerDebugControlsMenu() {
    std::weak_ptr<Effect> effect = weak_from_this();
    auto openControls = std::make_shared<XpSystemService::MenuCallback>([effect] {
        if (std::shared_ptr<Effect> owner = effect.lock()) {
            owner->initDebugControls();
        }
    });
    XpSystemService::getInstance().createSubMenuItem(korvid::ui::Strings::get(korvid::ui::Strings::advanced), name,
                                                     openControls);
    debugControlsMenuItem = openControls;
}

void Effect::unregisterDebugControlsMenu() {
    XpSystemService::getInstance().removeSubMenuItem(korvid::ui::Strings::get(korvid::ui::Strings::advanced),
                                                     debugControlsMenuItem);
    debugControlsMenuItem.reset();
}

void Effect::initDebugControls() {
    // The lambda may capture this because showControlWindow() calls it at once or not at all.
    // Without a shared owner, shared_from_this() throws.
    showControlWindow([this] { return std::make_shared<kwui::ImControlWindow>(name, shared_from_this()); });
}

void Effect::showControlWindow(const std::function<std::shared_ptr<kwui::ImControlWindow>()>& make) {
    if (debugControlWindow) {
        debugControlWindow->setVisible(true);
        return;
    }
    debugControlWindow = make();
}

void Effect::onUICallback(const RenderParams&) {
    // ImGui wants End() after every Begin(), even for a collapsed window, so the result is not
    // tested.
    ImGui::Begin(name.c_str());
    buildDebugUI();
    ImGui::End();
}

void Effect::buildDebugUI() {
    buildVarControls();
    buildGlobalUniformControls();
    buildPassControls("3D Passes", passes3D);
    buildPassControls("Window Passes", windowPasses);
}

void Effect::buildVarControls() {
    if (vars.empty() || !ImGui::CollapsingHeader("Vars", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    for (auto& [varName, var] : vars) {
        kwui::ImControl::buildUniformControl(varName, var.value, var.uiData, nullptr);
    }
}

void Effect::buildGlobalUniformControls() {
    if (globalUniforms.empty() || !ImGui::CollapsingHeader("Global Uniforms", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    for (auto& [uniformName, global] : globalUniforms) {
        kwui::ImControl::buildUniformControl(uniformName, global.value, global.uiData, nullptr);
        // Pushed on every frame the section is open, changed or not, so the global value replaces
        // an edit made to a linked uniform under "Pass variables".
        global.push();
    }
}

void Effect::buildPassControls(const char* header, std::vector<Pass>& passes) {
    if (passes.empty() || !ImGui::CollapsingHeader(header)) {
        return;
    }
    // The two lists' trees carry the same labels.
    ImGui::PushID(header);
    if (ImGui::TreeNode("Activate/deactivate passes")) {
        for (Pass& pass : passes) {
            // At most 255 characters are written and out points just past the last, so the
            // terminator fits and a longer name is cut.
            if (isRunnable(pass)) {
                // Formatted in place: the window is drawn every frame.
                char label[256];
                *fmt::format_to_n(label, sizeof label - 1, "Pass {} active", pass.name).out = '\0';
                ImGui::Checkbox(label, &pass.active);
            } else {
                ImGui::TextColored(ImVec4(1, 0, 0, 1), "Pass %s error", pass.name.c_str());
            }
        }
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Pass variables")) {
        for (Pass& pass : passes) {
            // TreeNode() is tested last, so that a node is opened, and popped, only for a pass
            // that qualifies.
            if (pass.active && isRunnable(pass) && ImGui::TreeNode(pass.name.c_str())) {
                buildPassUniformControls(pass);
                ImGui::TreePop();
            }
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Effect::buildPassUniformControls(Pass& pass) {
    for (auto& [uniformName, uniform] : pass.shader->getUniforms()) {
        auto global = globalUniforms.find(uniformName);
        if (uniform->linkable && global != globalUniforms.end()) {
            kwui::ImControl::buildUniformControl(uniformName, uniform->value, global->second.uiData, nullptr);
        } else if (uniform->uiData) {
            kwui::ImControl::buildUniformControl(uniformName, uniform->value, *uniform->uiData, nullptr);
            // Marked on every frame the control is shown, changed or not. A uniform without a
            // widget keeps the flag it had.
            uniform->dirty = uniform->dirty || uniform->uiData->controlKind != shader::UiWidget::none;
        }
    }
}

void Effect::onModern3DCallback(const RenderParams& params) {
    initGlobalUniforms();
    for (Pass& pass : passes3D) {
        if (pass.active) {
            on3DPass(params, pass);
        }
    }
}

// With two active passes, one of them broken, the other still gets its onWindowPass() call, but
// nothing is copied and the frame stays as it was.
void Effect::onWindowCallback(const RenderParams& params) {
    initGlobalUniforms();
    preWindowCallback(params);
    bool anyPassRan = false;
    bool outputComplete = true;
    for (Pass& pass : windowPasses) {
        if (!pass.active) {
            continue;
        }
        if (!isRunnable(pass)) {
            // A broken program would draw garbage over the whole frame; leave the frame as it is.
            outputComplete = false;
            continue;
        }
        onWindowPass(params, pass);
        anyPassRan = true;
    }
    // With every pass switched off the output still holds an earlier frame: showing it would
    // freeze the picture.
    if (anyPassRan && outputComplete) {
        postWindowCallback(params);
    }
}

// Must run before the passes: outputFbo starts out null, and drawing and copying both dereference
// it.
void Effect::preWindowCallback(const RenderParams& params) {
    FBO::SyncFboDimension(outputFbo, outputParams, params.frameVariables->windowWidth,
                          params.frameVariables->windowHeight);
}

void Effect::postWindowCallback(const RenderParams& params) {
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, outputFbo->getId());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(params.renderObjects->drawFramebuffer));
    // Source and target rectangles are the same size, so GL_LINEAR blends nothing.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void Effect::setVars(const std::vector<Var>& list) {
    vars.clear();
    for (const Var& var : list) {
        vars.insert_or_assign(var.name, var);
    }
}

// Of two entries with one name the last wins. Replacing the map drops its links, and
// initGlobalUniforms() does not link again, so call this before the first run.
void Effect::setGlobalUniforms(const std::vector<GlobalUniform>& list) {
    globalUniforms.clear();
    for (const GlobalUniform& global : list) {
        globalUniforms.insert_or_assign(global.name, global);
    }
}

// Only the first window pass's program is swapped for a build of the current choices; any other is
// used as it stands. The shader must not be null, which onWindowCallback() has checked.
void Effect::drawFullScreenPass(const RenderParams& params, const Pass& pass) {
    const bool chosen = pass.shader.get() == windowPassProgram();
    drawFullScreenPass(params, chosen ? windowPassBuilds.programFor(*pass.shader, windowPassChoices) : *pass.shader);
}

// Six vertices make the quad's two triangles. The program and vertex array are unbound afterwards,
// while the output frame buffer is not.
void Effect::drawFullScreenPass(const RenderParams& params, shader::Shader& program) {
    outputFbo->bind();
    // No fog, one texture unit, no lighting, alpha test, blending, depth test or depth writes.
    XPLMSetGraphicsState(0, 1, 0, 0, 0, 0, 0);
    program.use(&params);
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glUseProgram(0);
    glBindVertexArray(0);
}

} // namespace gfx::fx
