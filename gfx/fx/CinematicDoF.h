#pragma once

#include "gfx/Texture.h"
#include "gfx/fx/Effect.h"

#include <glm/vec2.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx::fx {

// A bokeh depth of field: the focus follows the depth under a chosen screen point, every pixel's
// depth becomes a circle of confusion, and the near and far planes are blurred with bokeh discs
// before they are laid over the sharp frame. Its 27 window passes include a debug view after each
// working pass from the circle of confusion on.
class CinematicDoF : public Effect {
public:
    static constexpr const char* cName = "Depth of Field";

    explicit CinematicDoF(std::filesystem::path resourcesPath);

    // A point picked on screen, in window pixels from the bottom left; the next frame focuses
    // there. (0, 0) counts as no pick.
    void setFocusDistSampleByWinCoord(int x, int y);

    void syncFBOs(const RenderParams& params);
    void updateCameraParams(const RenderParams& params);

    void onWindowCallback(const RenderParams& params) override;
    void onWindowPass(const RenderParams& params, Pass& pass) override;
    void preWindowCallback(const RenderParams& params) override;
    void postWindowCallback(const RenderParams& params) override;
    // Its control window adds the on-screen focus pick.
    void initDebugControls() override;

protected:
    std::filesystem::path resourcesPath;
    std::shared_ptr<FBO> focusFbo;
    std::shared_ptr<FBO> prevFocusFbo;
    std::shared_ptr<FBO> cocFbo;
    std::shared_ptr<FBO> cocTile1Fbo;
    std::shared_ptr<FBO> cocTile2Fbo;
    std::shared_ptr<FBO> cocTileNeighborFbo;
    std::shared_ptr<FBO> cocBlur1Fbo;
    std::shared_ptr<FBO> cocBlur2Fbo;
    std::shared_ptr<FBO> preBlurFbo;
    std::shared_ptr<FBO> bokehBlurFbo;
    std::shared_ptr<FBO> nearBokehBlurFbo;
    std::shared_ptr<FBO> tentFilterFbo;
    std::shared_ptr<FBO> combinerFbo;
    std::shared_ptr<FBO> postSmoothing1Fbo;
    std::shared_ptr<FBO> spareFbo;
    std::unique_ptr<Texture> noiseTexture;
    std::shared_ptr<shader::Shader> unsmoothedPostSmoothing1;
    std::shared_ptr<shader::Shader> unsmoothedPostSmoothing2;
    glm::vec2 pendingFocusSample{0.0f, 0.0f};

private:
    struct Route;
    static const std::vector<Route>& routes();
    static const Route* findRoute(const std::string& passName);

    // Makes the buffer again at a new size, cleared.
    void syncBuffer(std::shared_ptr<FBO> CinematicDoF::*buffer, const FBO::Params& bufferParams, int width, int height);
    static bool makesMipmaps(std::shared_ptr<FBO> CinematicDoF::*buffer);
    void buildPasses();
    void buildParameters();
    bool programsRunnable();
    void copyInputToOutput(const RenderParams& params);
    void runRoute(const RenderParams& params, const Pass& pass, const Route& route);
    shader::Shader& programFor(const Pass& pass, const Route& route);
    void lendColorCopy(const RenderParams& params);
    void giveBackColorCopy(const RenderParams& params);
    void drawCrosshair(const RenderParams& params);

    // The values this effect's own code reads.
    Var* drawCrosshairs = nullptr;
    GlobalUniform* focusSampleCoord = nullptr;
    // The frame's colour copy while PreBlur points it at the output.
    std::optional<std::shared_ptr<FBO>> lentColorCopy;
    bool invalidProgramReported = false;
    bool badFocusSampleReported = false;
};

} // namespace gfx::fx
