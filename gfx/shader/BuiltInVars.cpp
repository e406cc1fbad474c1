/*
 * Maps each BuiltInVarRef to the uniform the factory makes for it and to a function that feeds it
 * from the frame. Shader::builtInUniform reads the name, type and initial value when a program is
 * declared; Shader::updateBuiltInVars calls the feed on each use that is given RenderParams. A
 * feed writes straight to GL at the uniform's location and leaves the stored value and dirty flag
 * alone, so the program must be current by then.
 */
#include "gfx/shader/BuiltInVars.h"

#include "gfx/RenderParams.h"
#include "gfx/shader/Shader.h"

#include <array>

namespace gfx::shader {

namespace {

using Feed = void (*)(Shader&, const Uniform&, const RenderParams&);

// frameVariables must be set before a shader is used with these params; the same holds for
// renderObjects below.
const FrameVariables& frame(const RenderParams& params) {
    return *params.frameVariables;
}
const RenderObjects& objects(const RenderParams& params) {
    return *params.renderObjects;
}

// A copy that no dispatch of its phase has taken yet binds no texture.
GLuint colorTextureOf(const std::shared_ptr<FBO>& fbo) {
    // Texture 0 unbinds whatever the unit held, so a stale texture is not sampled.
    return fbo ? fbo->getColorTextureId() : 0;
}
GLuint depthTextureOf(const std::shared_ptr<FBO>& fbo) {
    return fbo ? fbo->getDepthTextureId() : 0;
}

// Keeps the none entry callable, so callers need not test feed for null.
constexpr Feed feedNothing = [](Shader&, const Uniform&, const RenderParams&) {};

// Entries stand in enum order, because builtInVar uses the enum value as the index: colorTexture =
// 14 must be the fifteenth entry. A null name makes the factory return its placeholder without
// setting builtIn, so the feed of such an entry runs only for a uniform whose builtIn is set
// elsewhere.
const std::array<BuiltInVar, builtInVarRefCount> builtInVars{{
    {BuiltInVarRef::none, nullptr, UniformType::any, 0, feedNothing},
    {BuiltInVarRef::world, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setMat4(u.location, frame(p).worldMatrix); }},
    {BuiltInVarRef::projection, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setMat4(u.location, frame(p).projectionMatrix); }},
    {BuiltInVarRef::mvp, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setMat4(u.location, frame(p).mvpMatrix); }},
    {BuiltInVarRef::camNear, "uCamNear", UniformType::float32, 0.1f,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setFloat(u.location, frame(p).nearClip); }},
    {BuiltInVarRef::camFar, "uCamFar", UniformType::float32, 100.0f,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setFloat(u.location, frame(p).farClip); }},
    {BuiltInVarRef::screenDimension, "uScreenDimension", UniformType::vec2, glm::vec2(800.0f, 600.0f),
     [](Shader& s, const Uniform& u, const RenderParams& p) {
         s.setVec2(u.location, static_cast<float>(frame(p).windowWidth), static_cast<float>(frame(p).windowHeight));
     }},
    {BuiltInVarRef::ndcNearClip, "uNDCNearClip", UniformType::float32, 0.0f,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setFloat(u.location, frame(p).ndcNearClip); }},
    {BuiltInVarRef::reverseFloatZ, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, frame(p).reverseFloatZ != 0); }},
    {BuiltInVarRef::reverseY, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, frame(p).reverseY != 0); }},
    {BuiltInVarRef::modernDriver, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, frame(p).modernDriver != 0); }},
    {BuiltInVarRef::hdr, nullptr, UniformType::any, 0,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, frame(p).hdrOn != 0); }},
    {BuiltInVarRef::depthFlippedY, "uDepthFlippedY", UniformType::boolean, false,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, objects(p).reverseY); }},
    {BuiltInVarRef::depthReverseFloatZ, "uDepthReverseFloatZ", UniformType::boolean, false,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setBool(u.location, objects(p).reverseFloatZ); }},
    {BuiltInVarRef::colorTexture, "uColorTexture", UniformType::texture, false,
     [](Shader& s, const Uniform& u, const RenderParams& p) {
         s.bindTextureUniform(u, colorTextureOf(objects(p).colorCopy));
     }},
    {BuiltInVarRef::depthTexture, "uDepthTexture", UniformType::texture, false,
     [](Shader& s, const Uniform& u, const RenderParams& p) {
         s.bindTextureUniform(u, depthTextureOf(objects(p).depthCopy));
     }},
    {BuiltInVarRef::pixelSize, "uPixelSize", UniformType::vec2, glm::vec2(0.0f, 0.0f),
     [](Shader& s, const Uniform& u, const RenderParams& p) {
         // The size of one window pixel in texture coordinates: an 800 x 600 window gives 0.00125
         // and about 0.00167.
         s.setVec2(u.location, 1.0f / static_cast<float>(frame(p).windowWidth),
                   1.0f / static_cast<float>(frame(p).windowHeight));
     }},
    {BuiltInVarRef::timer, "uTimer", UniformType::float32, 0.0f,
     [](Shader& s, const Uniform& u, const RenderParams& p) { s.setFloat(u.location, frame(p).runningTime); }},
}};

} // namespace

const BuiltInVar& builtInVar(BuiltInVarRef ref) {
    auto index = static_cast<std::size_t>(ref);
    // A value past the table falls back to the none entry, which yields the placeholder and feeds
    // nothing.
    return index < builtInVars.size() ? builtInVars[index] : builtInVars[0];
}

} // namespace gfx::shader
