/*
 * Blurs the frame by its distance from the focus, through a series of full-screen passes described
 * by one table of programs, targets and inputs. Before the passes, preWindowCallback sizes the
 * buffers, applies a waiting focus point and copies the frame into outputFbo; onWindowPass then
 * looks up a pass by name and runRoute draws it. From PreBlur on, outputFbo also stands in for the
 * shared colour copy, which postWindowCallback must give back. The final pass writes its result
 * into outputFbo, and the focus value is carried from frame to frame in a buffer of its own.
 */
#include "gfx/fx/CinematicDoF.h"

#include "XPLM.h"
#include "foundation/Logger.h"
#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "gfx/fx/programs/BokehBlur.h"
#include "gfx/fx/programs/CalculateCoC.h"
#include "gfx/fx/programs/CalculateFocus.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/programs/CoCBlur1.h"
#include "gfx/fx/programs/CoCBlur2.h"
#include "gfx/fx/programs/CoCTile1.h"
#include "gfx/fx/programs/CoCTile2.h"
#include "gfx/fx/programs/CoCTileNeighbor.h"
#include "gfx/fx/programs/Combiner.h"
#include "gfx/fx/programs/CopyFocus.h"
#include "gfx/fx/programs/NearBokehBlur.h"
#include "gfx/fx/programs/PostSmoothing1.h"
#include "gfx/fx/programs/PostSmoothing2AndFocusing.h"
#include "gfx/fx/programs/PreBlur.h"
#include "gfx/fx/programs/RenderRFloatTexture.h"
#include "gfx/fx/programs/RenderRGFloatTexture.h"
#include "gfx/fx/programs/TentFilter.h"
#include "gfx/shader/QuadRender.h"
#include "kwui/XpCinematicDoFControl.h"
#include "resources/noise/NoiseImage.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx::fx {

using shader::UiData;
using shader::UiWidget;
using shader::UniformType;
namespace names = shader::cinematic_dof;

namespace {

constexpr FBO::Params floatBufferParams(GLenum colorFormat) {
    return FBO::Params{true, false, false, colorFormat, GL_DEPTH_COMPONENT24, 0};
}

// One half-float channel serves the focus and most CoC buffers, two the result of CoCBlur2, and
// four the colour buffers between PreBlur and PostSmoothing1.
const FBO::Params R16FFBOParams = floatBufferParams(GL_R16F);
const FBO::Params RG16FFBOParams = floatBufferParams(GL_RG16F);
const FBO::Params RGBA16FFBOParams = floatBufferParams(GL_RGBA16F);
const FBO::Params outputFboParams{true, false, false, GL_RGBA, GL_DEPTH_COMPONENT24, 0};

// Gives program classes of different types one function signature, so that the route table can
// store a plain pointer. Each call makes a new program, so debug views of the same class do not
// share uniform values.
template <typename Program> std::shared_ptr<shader::Shader> makeProgram() {
    return std::make_shared<Program>();
}

// The end of the name alone makes a pass a debug view, which decides whether it starts switched on
// and whether a broken program stops the effect. "CalculateCoC Debug", with its space, counts too.
bool isDebugView(const std::string& passName) {
    return passName.ends_with("Debug");
}

UiData slider(float defaultValue, float min, float max) {
    return UiData{defaultValue, min, max, UiWidget::sliderFloat, 0.01f, {}};
}

UiData drag(float defaultValue, float min, float max, float step) {
    return UiData{defaultValue, min, max, UiWidget::dragFloat, step, {}};
}

UiData checkbox(bool defaultValue) {
    return UiData{defaultValue, false, true, UiWidget::checkbox, 0.01f, {}};
}

GlobalUniform parameter(const char* name, UiData uiData) {
    const UniformType type = shader::uniformTypeOf(uiData.defaultValue);
    // Copied before uiData is moved from in the next statement. Type and starting value both come
    // from the default, so a float default makes a float uniform and a vector default a vector
    // uniform.
    UniformValue value = uiData.defaultValue;
    return GlobalUniform(name, type, std::move(value), std::move(uiData));
}

// The sample point as the crosshair reads it: a vector, or one number for both coordinates.
std::optional<glm::vec2> pointOf(const UniformValue& value) {
    if (const auto* point = std::get_if<glm::vec2>(&value)) {
        return *point;
    }
    // A single 0.5 is read as the point (0.5, 0.5). A value that is neither a vector nor a number
    // gives nothing, and drawCrosshair then skips the drawing.
    if (std::optional<float> both = shader::numericAs<float>(value)) {
        return glm::vec2(*both);
    }
    return std::nullopt;
}

} // namespace

// What one pass draws into and which textures it reads on which uniform.
struct CinematicDoF::Route {
    using Buffer = std::shared_ptr<FBO> CinematicDoF::*;
    using Program = std::shared_ptr<shader::Shader> CinematicDoF::*;

    // A frame buffer's colour texture, or the noise texture when `source` is empty.
    struct Input {
        std::string uniform;
        Buffer source = nullptr;
    };

    // colorFromOutput swaps the shared colour copy before the pass is drawn; crosshair adds the
    // marker lines after it.
    enum class Extra { none, colorFromOutput, crosshair };

    std::string passName;
    std::shared_ptr<shader::Shader> (*makeProgram)();
    // A pointer to a member instead of a buffer: the table is shared by all instances of the
    // effect, and a buffer may be replaced when the window size changes.
    Buffer target;
    std::vector<Input> inputs;
    // Handed to XPLMSetGraphicsState. It must cover the inputs and can be higher: CalculateFocus
    // lists one input but asks for 2 units.
    int textureUnits = 1;
    // Besides refilling the lower levels after the draw, this tells syncBuffer not to limit the
    // target to level 0. Set it when a later pass reads the target at a lower level.
    bool mipmaps = false;
    Extra extra = Extra::none;
    // The program drawn instead while the pass program's smoothing amount is below 0.01, where
    // the smoothing returns its input.
    Program unsmoothedProgram = nullptr;

    // A view is drawn straight into the effect's output, so it stays visible only while no later
    // active pass writes there, as PostSmoothing2AndFocusing does.
    static Route debugView(const char* passName, std::shared_ptr<shader::Shader> (*makeProgram)(), Buffer shown) {
        return {passName, makeProgram, &CinematicDoF::outputFbo, {{names::uTexture, shown}}};
    }
};

// The order of the rows is the order of windowPasses. A row reads buffers that earlier rows fill,
// except CalculateFocus, which reads what SavePrevFocus stored in the frame before; a new row has
// to go after the rows that fill its inputs.
const std::vector<CinematicDoF::Route>& CinematicDoF::routes() {
    using shader::cinematic_dof::NearBokehBlur;
    using Extra = Route::Extra;
    constexpr auto floatView = &makeProgram<shader::RenderRFloatTexture>;
    constexpr auto colorView = &makeProgram<shader::QuadRender>;
    static const std::vector<Route> table{
        {"CalculateFocus",
         &makeProgram<shader::CalculateFocus>,
         &CinematicDoF::focusFbo,
         {{names::uPrevFocusTex, &CinematicDoF::prevFocusFbo}},
         2},
        {"SavePrevFocus",
         &makeProgram<shader::CopyFocus>,
         &CinematicDoF::prevFocusFbo,
         {{names::uCurFocusTex, &CinematicDoF::focusFbo}},
         1},
        {"CalculateCoC",
         &makeProgram<shader::CalculateCoC>,
         &CinematicDoF::cocFbo,
         {{names::uCurFocusTex, &CinematicDoF::focusFbo}},
         2,
         true},
        Route::debugView("CalculateCoC Debug", floatView, &CinematicDoF::cocFbo),
        {"CoCTile1",
         &makeProgram<shader::CoCTile1>,
         &CinematicDoF::cocTile1Fbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo}},
         1},
        Route::debugView("CoCTile1Debug", floatView, &CinematicDoF::cocTile1Fbo),
        {"CoCTile2",
         &makeProgram<shader::CoCTile2>,
         &CinematicDoF::cocTile2Fbo,
         {{names::uCoCTexture, &CinematicDoF::cocTile1Fbo}},
         1},
        Route::debugView("CoCTile2Debug", floatView, &CinematicDoF::cocTile2Fbo),
        {"CoCTileNeighbor",
         &makeProgram<shader::CoCTileNeighbor>,
         &CinematicDoF::cocTileNeighborFbo,
         {{names::uCoCTexture, &CinematicDoF::cocTile2Fbo}},
         1,
         true},
        Route::debugView("CoCTileNeighborDebug", floatView, &CinematicDoF::cocTileNeighborFbo),
        {"CoCBlur1",
         &makeProgram<shader::CoCBlur1>,
         &CinematicDoF::cocBlur1Fbo,
         {{names::uCoCTexture, &CinematicDoF::cocTileNeighborFbo}},
         1},
        Route::debugView("CoCBlur1Debug", floatView, &CinematicDoF::cocBlur1Fbo),
        {"CoCBlur2",
         &makeProgram<shader::CoCBlur2>,
         &CinematicDoF::cocBlur2Fbo,
         {{names::uCoCBlurTexture, &CinematicDoF::cocBlur1Fbo},
          {names::uCoCOriTexture, &CinematicDoF::cocTileNeighborFbo}},
         2},
        Route::debugView("CoCBlur2Debug", &makeProgram<shader::RenderRGFloatTexture>, &CinematicDoF::cocBlur2Fbo),
        {"PreBlur",
         &makeProgram<shader::cinematic_dof::PreBlur>,
         &CinematicDoF::preBlurFbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo}},
         2,
         true,
         Extra::colorFromOutput},
        Route::debugView("PreBlurDebug", colorView, &CinematicDoF::preBlurFbo),
        {"BokehBlur",
         &makeProgram<shader::cinematic_dof::BokehBlur>,
         &CinematicDoF::bokehBlurFbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo}, {names::uPreBlurTexture, &CinematicDoF::preBlurFbo}},
         2,
         true},
        Route::debugView("BokehBlurDebug", colorView, &CinematicDoF::bokehBlurFbo),
        {"NearBokehBlur",
         &makeProgram<NearBokehBlur>,
         &CinematicDoF::nearBokehBlurFbo,
         {{NearBokehBlur::uCoCBlurTexture, &CinematicDoF::cocBlur2Fbo},
          {NearBokehBlur::uBokehBlurTexture, &CinematicDoF::bokehBlurFbo}},
         2,
         true},
        Route::debugView("NearBokehBlurDebug", colorView, &CinematicDoF::nearBokehBlurFbo),
        {"TentFilter",
         &makeProgram<shader::cinematic_dof::TentFilter>,
         &CinematicDoF::tentFilterFbo,
         {{names::uBokehBlurTexture, &CinematicDoF::bokehBlurFbo}},
         1,
         true},
        Route::debugView("TentFilterDebug", colorView, &CinematicDoF::tentFilterFbo),
        {"Combiner",
         &makeProgram<shader::cinematic_dof::Combiner>,
         &CinematicDoF::combinerFbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo},
          {names::uNearBokehBlurTexture, &CinematicDoF::nearBokehBlurFbo},
          {names::uTentFilterTexture, &CinematicDoF::tentFilterFbo}},
         4},
        Route::debugView("CombinerDebug", colorView, &CinematicDoF::combinerFbo),
        {"PostSmoothing1",
         &makeProgram<shader::cinematic_dof::PostSmoothing1>,
         &CinematicDoF::postSmoothing1Fbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo}, {names::uCombinerTexture, &CinematicDoF::combinerFbo}},
         2,
         false,
         Extra::none,
         &CinematicDoF::unsmoothedPostSmoothing1},
        Route::debugView("PostSmoothing1Debug", colorView, &CinematicDoF::postSmoothing1Fbo),
        {"PostSmoothing2AndFocusing",
         &makeProgram<shader::cinematic_dof::PostSmoothing2AndFocusing>,
         &CinematicDoF::outputFbo,
         {{names::uCoCTexture, &CinematicDoF::cocFbo},
          {names::uCombinerTexture, &CinematicDoF::combinerFbo},
          {names::uPostSmoothing1Texture, &CinematicDoF::postSmoothing1Fbo},
          {names::uNoiseTexture}},
         4,
         false,
         Extra::crosshair,
         &CinematicDoF::unsmoothedPostSmoothing2},
    };
    return table;
}

// Compares names from the top and returns the first match, so pass names must be unique. The
// pointer stays valid because the table is static and does not change.
const CinematicDoF::Route* CinematicDoF::findRoute(const std::string& passName) {
    for (const Route& route : routes()) {
        if (route.passName == passName) {
            return &route;
        }
    }
    return nullptr;
}

CinematicDoF::CinematicDoF(std::filesystem::path resourcesPath)
    : Effect(cName, outputFboParams), resourcesPath(std::move(resourcesPath)) {
    depthInput = true;
    noiseTexture =
        std::make_unique<Texture>(monochrome_gaussnoise_png, monochrome_gaussnoise_png_size, 0, true, Texture::repeat);
    // The focus smoothing starts from the cleared value.
    for (Route::Buffer focus : {&CinematicDoF::focusFbo, &CinematicDoF::prevFocusFbo}) {
        // One texel holds the focus for the whole frame. These two buffers are missing from
        // syncFBOs on purpose of lifetime: made once here, they keep their value when the window
        // is resized.
        syncBuffer(focus, R16FFBOParams, 1, 1);
    }
    buildPasses();
    buildParameters();
    // These two are kept out of windowPasses, so programsRunnable does not test them. If one did
    // not build, programFor falls back on the pass's own program.
    unsmoothedPostSmoothing1 = std::make_shared<shader::cinematic_dof::PostSmoothing1>(false);
    unsmoothedPostSmoothing2 = std::make_shared<shader::cinematic_dof::PostSmoothing2AndFocusing>(false);
}

void CinematicDoF::buildPasses() {
    for (const Route& route : routes()) {
        // Debug views start switched off and the other passes on. The programs of the views are
        // made here as well, so switching one on later needs no build.
        windowPasses.push_back({!isDebugView(route.passName), route.passName, route.makeProgram()});
    }
}

void CinematicDoF::buildParameters() {
    // The numbers are the default, the minimum and the maximum, with the step last for a drag.
    // uPostBlurSmoothing starts at 0, below the limit of 0.01 in programFor, so the two smoothing
    // passes begin with their unsmoothed programs.
    setGlobalUniforms({
        parameter(names::uAutoFocusSpeed, slider(0.25f, 0.01f, 1.0f)),
        parameter(names::uFocusSampleCoord,
                  UiData{glm::vec2(0.5f, 0.5f), 0.0f, 1.0f, UiWidget::sliderFloat2, 0.01f, {}}),
        parameter(names::uAutoLensControl, checkbox(true)),
        parameter(names::uFocalLength, drag(100.0f, 10.0f, 300.0f, 0.25f)),
        parameter(names::uFNumber, drag(2.8f, 1.0f, 22.0f, 0.01f)),
        parameter(names::uFocusDist, drag(5.0f, 0.0f, 25.0f, 0.1f)),
        parameter(names::uNearPlaneMaxBlur, slider(1.0f, 0.0f, 4.0f)),
        parameter(names::uFarPlaneMaxBlur, slider(2.0f, 0.0f, 4.0f)),
        parameter(names::uBlurQuality, slider(7.0f, 2.0f, 12.0f)),
        parameter(names::uBokehBusyFactor, slider(0.5f, 0.0f, 1.0f)),
        parameter(names::uHighlightAnamorphicFactor, slider(1.0f, 0.0f, 1.0f)),
        parameter(names::uHighlightAnamorphicSpreadFactor, slider(0.0f, 0.0f, 1.0f)),
        parameter(names::uHighlightAnamorphicAlignmentFactor, slider(0.0f, 0.0f, 1.0f)),
        parameter(names::uHighlightThresholdFarPlane, slider(0.0f, 0.0f, 1.0f)),
        parameter(names::uHighlightGainFarPlane, slider(0.5f, 0.0f, 5.0f)),
        parameter(names::uHighlightThresholdNearPlane, slider(0.0f, 0.0f, 1.0f)),
        parameter(names::uHighlightGainNearPlane, slider(0.0f, 0.0f, 5.0f)),
        parameter(names::uPostBlurSmoothing, slider(0.0f, 0.0f, 2.0f)),
    });
    setVars({{"Draw crosshairs", false, checkbox(false), ""}});
    // The maps are filled once, so their entries stay where they are.
    drawCrosshairs = &vars.at("Draw crosshairs");
    // at() throws for a missing name, so a parameter renamed in the list above but not here fails
    // when the effect is made, not while drawing.
    focusSampleCoord = &globalUniforms.at(names::uFocusSampleCoord);
}

// Stores the window position and makes no GL call. The next preWindowCallback converts and applies
// it; a second call before then replaces the first.
void CinematicDoF::setFocusDistSampleByWinCoord(int x, int y) {
    pendingFocusSample = glm::vec2(static_cast<float>(x), static_cast<float>(y));
}

void CinematicDoF::initDebugControls() {
    // The control is made when the callback runs, and it is given shared ownership of the effect.
    // The effect must itself be held by a shared_ptr, or shared_from_this throws.
    showControlWindow([this] { return std::make_shared<kwui::XpCinematicDoFControl>(shared_from_this()); });
}

void CinematicDoF::onWindowCallback(const RenderParams& params) {
    // Without a depth copy (no qualifying 3D phase yet) there is nothing to focus on, and with a
    // broken program a later pass would read stale buffers: the frame stays as it is.
    if (!params.renderObjects->depthCopy || !programsRunnable()) {
        return;
    }
    Effect::onWindowCallback(params);
}

// Tells whether the passes can be drawn as a whole. The answer is found again on each call, so a
// view with a broken program stops the effect only while it is switched on.
bool CinematicDoF::programsRunnable() {
    for (const Pass& pass : windowPasses) {
        // An ordinary pass counts even while it is switched off; a debug view counts just while it
        // is active.
        const bool needed = pass.active || !isDebugView(pass.name);
        if (!needed || (pass.shader && pass.shader->isValid())) {
            continue;
        }
        // Without the flag the same message would be logged again on every frame that is skipped.
        if (!invalidProgramReported) {
            logger::log(logger::Level::error, "shader",
                        "{}: the program of pass {} did not build; frames pass unchanged", name, pass.name);
            invalidProgramReported = true;
        }
        return false;
    }
    return true;
}

void CinematicDoF::preWindowCallback(const RenderParams& params) {
    // The base call comes first: outputFbo is not among the buffers that syncFBOs sizes, and
    // copyInputToOutput below needs it to exist at the window's size.
    Effect::preWindowCallback(params);
    syncFBOs(params);
    updateCameraParams(params);
    copyInputToOutput(params);
}

// Brings the window-sized and half-sized buffers in step with the window before any pass binds
// them. A buffer that a new route draws into must be added to this list, or runRoute dereferences
// an empty pointer.
void CinematicDoF::syncFBOs(const RenderParams& params) {
    struct Sizing {
        Route::Buffer buffer;
        const FBO::Params& params;
        bool halfSize;
    };
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    for (const Sizing& sizing : {
             Sizing{&CinematicDoF::cocFbo, R16FFBOParams, false},
             Sizing{&CinematicDoF::cocTile1Fbo, R16FFBOParams, false},
             Sizing{&CinematicDoF::cocTile2Fbo, R16FFBOParams, false},
             Sizing{&CinematicDoF::cocTileNeighborFbo, R16FFBOParams, false},
             Sizing{&CinematicDoF::cocBlur1Fbo, R16FFBOParams, true},
             Sizing{&CinematicDoF::cocBlur2Fbo, RG16FFBOParams, true},
             Sizing{&CinematicDoF::preBlurFbo, RGBA16FFBOParams, true},
             Sizing{&CinematicDoF::bokehBlurFbo, RGBA16FFBOParams, true},
             Sizing{&CinematicDoF::nearBokehBlurFbo, RGBA16FFBOParams, true},
             Sizing{&CinematicDoF::tentFilterFbo, RGBA16FFBOParams, true},
             Sizing{&CinematicDoF::combinerFbo, RGBA16FFBOParams, false},
             Sizing{&CinematicDoF::postSmoothing1Fbo, RGBA16FFBOParams, false},
             Sizing{&CinematicDoF::spareFbo, RGBA16FFBOParams, false},
         }) {
        // Integer division drops an odd pixel: a window of 1921 by 1080 gives buffers of 960 by
        // 540, about a quarter of the pixels for the costly blur passes.
        syncBuffer(sizing.buffer, sizing.params, sizing.halfSize ? width / 2 : width,
                   sizing.halfSize ? height / 2 : height);
    }
}

// A new buffer's memory is undefined (on most drivers it holds what an earlier texture left), so it
// starts cleared: a pass switched off leaves a defined value for the passes after it. The passes
// read with texture(), which blends in the next level wherever the computed level of detail comes
// out a little above 0; a buffer whose pass makes no mipmaps is read at the one level it writes.
void CinematicDoF::syncBuffer(Route::Buffer buffer, const FBO::Params& bufferParams, int width, int height) {
    std::shared_ptr<FBO>& fbo = this->*buffer;
    // A buffer that already fits is left alone with its contents, so the clearing below runs just
    // for one that was newly made.
    if (!FBO::SyncFboDimension(fbo, bufferParams, width, height)) {
        return;
    }
    const std::array<GLfloat, 4> zero{};
    // Clears through the buffer's name, which leaves the current framebuffer binding as it was.
    glClearNamedFramebufferfv(fbo->getId(), GL_COLOR, 0, zero.data());
    if (makesMipmaps(buffer)) {
        // The clear reaches level 0 alone; this carries the zeros down to the smaller levels.
        fbo->regenerateMipmaps();
        return;
    }
    glBindTexture(GL_TEXTURE_2D, fbo->getColorTextureId());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Answers from the table, so that the texture's level limit and the refill in runRoute cannot
// disagree: cocFbo gives true through CalculateCoC, combinerFbo gives false.
bool CinematicDoF::makesMipmaps(Route::Buffer buffer) {
    for (const Route& route : routes()) {
        if (route.target == buffer && route.mipmaps) {
            return true;
        }
    }
    return false;
}

void CinematicDoF::updateCameraParams(const RenderParams& params) {
    // (0, 0) stands for no waiting request, the value written back at the end of this method.
    if (glm::length(pendingFocusSample) <= 0.0f) {
        return;
    }
    // In a window of 1920 by 1080 a request at (960, 270) becomes (0.5, 0.25).
    const glm::vec2 window(static_cast<float>(params.frameVariables->windowWidth),
                           static_cast<float>(params.frameVariables->windowHeight));
    // Pixels to the 0..1 coordinates of the frame's textures, both from the bottom left.
    focusSampleCoord->value = pendingFocusSample / window;
    focusSampleCoord->push();
    // Ends the request, so that it is applied once and does not overwrite a focus point set
    // through the controls on later frames.
    pendingFocusSample = glm::vec2(0.0f, 0.0f);
}

void CinematicDoF::copyInputToOutput(const RenderParams& params) {
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    // Takes the image from the draw target, which holds what has been drawn so far. Source and
    // destination have the same size, so the linear filter changes no pixel.
    glBlitNamedFramebuffer(static_cast<GLuint>(params.renderObjects->drawFramebuffer), outputFbo->getId(), 0, 0, width,
                           height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The half-size passes read the full-size input through its mipmaps.
    outputFbo->regenerateMipmaps();
}

void CinematicDoF::onWindowPass(const RenderParams& params, Pass& pass) {
    // A pass whose name has no row in the table draws nothing; program and vertex array are
    // unbound below in either case.
    if (const Route* route = findRoute(pass.name)) {
        runRoute(params, pass, *route);
    }
    glUseProgram(0);
    glBindVertexArray(0);
}

// Draws one pass from its row of the table: it prepares the colour input, binds the target, picks
// the program, sets the textures and draws the quad. The steps after the draw depend on its result
// or go on top of it.
void CinematicDoF::runRoute(const RenderParams& params, const Pass& pass, const Route& route) {
    if (route.extra == Route::Extra::colorFromOutput) {
        // Has to come before program.use(&params), which is handed the render objects that this
        // call changes.
        lendColorCopy(params);
    }
    FBO& target = *(this->*route.target);
    target.bind();
    // No fog, the pass's texture units, no lighting, alpha test or blending; depth test without
    // depth writes.
    XPLMSetGraphicsState(0, route.textureUnits, 0, 0, 0, 1, 0);
    shader::Shader& program = programFor(pass, route);
    // Compared by address, since programFor returns either the pass's own program or the
    // unsmoothed one. For the pass's own program the inputs are set without the check below.
    const bool standIn = &program != pass.shader.get();
    program.use(&params);
    for (const Route::Input& input : route.inputs) {
        // A stand-in program samples only what it passes on.
        if (standIn && !program.getUniforms().contains(input.uniform)) {
            continue;
        }
        // An input with no source, such as uNoiseTexture in the final pass, gets the noise
        // texture.
        const GLuint texture = input.source ? (this->*input.source)->getColorTextureId() : noiseTexture->textureId;
        program.setUniform(input.uniform, UniformValue(texture));
    }
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (route.mipmaps) {
        // The smaller levels are derived from level 0, so they must be refilled after the draw, or
        // later passes would read those of the previous frame.
        target.regenerateMipmaps();
    }
    if (route.extra == Route::Extra::crosshair) {
        drawCrosshair(params);
    }
}

// Chooses between the pass's own program and its unsmoothed one from the smoothing amount the pass
// program holds now, so a change of the slider takes effect at the next draw.
shader::Shader& CinematicDoF::programFor(const Pass& pass, const Route& route) {
    if (!route.unsmoothedProgram) {
        return *pass.shader;
    }
    // Made once: a name this long would take the heap on every frame.
    static const std::string amountName = names::uPostBlurSmoothing;
    const auto& uniforms = pass.shader->getUniforms();
    const auto amount = uniforms.find(amountName);
    shader::Shader& unsmoothed = *(this->*route.unsmoothedProgram);
    // An amount of 0.005 selects the unsmoothed program and 0.01 the smoothing one. A missing
    // uniform counts as smoothing, as does NaN, for which the negated comparison is true; a value
    // that is not a number counts as 0.
    const bool smoothing =
        amount == uniforms.end() || !(shader::numericAs<float>(amount->second->value).value_or(0.0f) < 0.01f);
    // The condition covers both parts before the question mark: the pass's own program is used for
    // smoothing and also when the unsmoothed one did not build.
    return smoothing || !unsmoothed.isValid() ? *pass.shader : unsmoothed;
}

void CinematicDoF::lendColorCopy(const RenderParams& params) {
    // From here on the passes read this effect's input, mipmapped; the chain gets its copy back in
    // postWindowCallback, so the effects after this one read this one's result.
    if (!lentColorCopy) {
        // Saved on the first call alone: on a second one colorCopy already is outputFbo, and
        // storing that would lose the chain's own buffer.
        lentColorCopy = params.renderObjects->colorCopy;
    }
    params.renderObjects->colorCopy = outputFbo;
}

void CinematicDoF::giveBackColorCopy(const RenderParams& params) {
    // Nothing is lent when PreBlur did not run, for example because it is switched off; colorCopy
    // is then left as it is.
    if (lentColorCopy) {
        params.renderObjects->colorCopy = std::move(*lentColorCopy);
        // A moved-from optional still counts as filled. Without the reset, the next frame would
        // not save the chain's buffer and would give back an empty pointer.
        lentColorCopy.reset();
    }
}

void CinematicDoF::postWindowCallback(const RenderParams& params) {
    // Comes before the base call, which receives the same render objects and would otherwise find
    // outputFbo in place of the chain's colour copy.
    giveBackColorCopy(params);
    Effect::postWindowCallback(params);
}

void CinematicDoF::drawCrosshair(const RenderParams& params) {
    // A value that cannot be read as a bool counts as switched off.
    if (!shader::numericAs<bool>(drawCrosshairs->value).value_or(false)) {
        return;
    }
    const std::optional<glm::vec2> sampleCoord = pointOf(focusSampleCoord->value);
    if (!sampleCoord) {
        // The warning is given once, because this point is reached again on each frame while the
        // value stays unreadable.
        if (!badFocusSampleReported) {
            logger::log(logger::Level::warn, "shader", "{}: {} holds no point; no crosshair is drawn", name,
                        focusSampleCoord->name);
            badFocusSampleReported = true;
        }
        return;
    }
    // The reverse of the conversion in updateCameraParams: (0.5, 0.25) in a window of 1920 by 1080
    // gives the pixel (960, 270).
    const glm::vec2 centre = *sampleCoord * glm::vec2(static_cast<float>(params.frameVariables->windowWidth),
                                                      static_cast<float>(params.frameVariables->windowHeight));
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    constexpr std::uint64_t crosshairLayer = 100;
    constexpr float armLength = 10.0f;
    // The arms reach 10 pixels to both sides of the centre: around (960, 270) this line runs from
    // (960, 260) to (960, 280), and the next from (950, 270) to (970, 270).
    params.api->drawLine(false, crosshairLayer, centre - glm::vec2(0.0f, armLength),
                         centre + glm::vec2(0.0f, armLength), red);
    params.api->drawLine(false, crosshairLayer, centre - glm::vec2(armLength, 0.0f),
                         centre + glm::vec2(armLength, 0.0f), red);
}

} // namespace gfx::fx
