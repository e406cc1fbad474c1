/*
 * Compiles small GLSL programs, draws one covering triangle into a single float pixel and compares
 * that pixel with the values the uniforms should carry. A value travels from the C++ uniform
 * object, through the upload made when the shader is put in use, into the fragment stage and back
 * through glReadPixels. The upload of an ordinary uniform hangs on its dirty flag, so tests that
 * write a value directly must set the flag as well. Other tests count log messages or inspect
 * uniform objects without drawing. Drawing leaves the program in use, so the tests that draw end
 * with glUseProgram(0).
 */
#include "gfx/shader/Shader.h"
#include "fixtures/GlTest.h"
#include "gfx/FBO.h"
#include "gfx/RenderParams.h"
#include "gfx/font/TestFonts.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {

using gfx::shader::BuiltInVarRef;
using gfx::shader::makeUniform;
using gfx::shader::Shader;
using gfx::shader::UniformType;
using korvid::test::countOf;
using korvid::test::logText;

// One triangle that covers the viewport, made from the vertex index alone.
constexpr const char* coveringVertex = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
})";

// Draws a program into a 1 x 1 float frame buffer and returns the pixel.
class ShaderTest : public korvid::test::GlTest {
protected:
    // The log starts on first reading.
    ShaderTest() { logText(); }

    // Vertex indices 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), so the triangle
    // covers the one pixel without a vertex buffer. The RGBA32F target keeps values outside 0 to
    // 1, such as 25000, which a normalised format would clamp, and this lets callers compare
    // exactly. The target is static and so shared by all tests in the process.
    glm::vec4 draw(Shader& shader, const gfx::RenderParams* params) {
        static std::shared_ptr<FBO> target;
        FBO::SyncFboDimension(target, {false, false, false, GL_RGBA32F, 0, 0}, 1, 1);
        target->bind();
        shader.use(params);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glm::vec4 pixel;
        // glReadPixels takes its data from the read binding, so the target is bound there
        // explicitly, whatever the draw binding is after shader.use.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->getId());
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, &pixel[0]);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixel;
    }
};

// The vertex stage is valid, so the log must name the fragment stage and the link, once each, and
// never the vertex stage. The uniform passed in must not survive in the failed program's map.
TEST_F(ShaderTest, AFailedStageIsLoggedUnderShaderAndLeavesAnInvalidProgramWithoutUniforms) {
    Shader broken("broken_program", coveringVertex,
                  "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n",
                  {makeUniform("uValue", UniformType::float32, 1.0f, false)});
    std::string log = logText();
    EXPECT_EQ(countOf(log, "[shader:error] error compiling Fragment[broken_program]: "), 1u);
    EXPECT_EQ(countOf(log, "[shader:error] error linking Program[broken_program]: "), 1u);
    EXPECT_EQ(countOf(log, "Vertex[broken_program]"), 0u);
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(broken.getUniforms().empty());

    // A caller may go on using a broken shader: use() with null parameters has to return, and
    // setting a uniform that is not in the map ends in one warning.
    broken.use(nullptr);
    broken.setUniform("uValue", 2.0f);
    EXPECT_EQ(countOf(logText(), "[shader:warn] setUniform failed setting variable uValue for shader broken_program"),
              1u);
    glUseProgram(0);
}

// The alternative held by value may differ from the type the uniform was declared with. The pixel
// expected in drawn repeats a scalar in all four channels.
struct UploadCase {
    const char* label;
    const char* uniformName;
    UniformValue value;
    glm::vec4 drawn;
};

// Every value reaches the program through the setter of its declared type, also when it holds
// another numeric alternative.
TEST_F(ShaderTest, ValuesUploadWithTheSetterOfTheDeclaredType) {
    // The defaults in the source differ from each value uploaded below, so an upload that never
    // happens shows up as a wrong pixel. For example, uFloat would draw -1.0 instead of 0.75.
    Shader program(
        "typed_uniforms", coveringVertex, R"(#version 330 core
uniform float uFloat = -1.0;
uniform int uInt = -1;
uniform uint uUint = 7u;
uniform bool uBool = false;
uniform vec3 uVec3 = vec3(-1.0);
uniform mat2 uMat2 = mat2(0.0);
uniform int uSelect;
out vec4 color;
void main() {
    vec4 picked[6] = vec4[](vec4(uFloat), vec4(float(uInt)), vec4(float(uUint)),
                            vec4(uBool ? 1.0 : 0.0), vec4(uVec3, 1.0), vec4(uMat2[0], uMat2[1]));
    color = picked[uSelect];
})",
        {makeUniform("uFloat", UniformType::float32, 0.0f, true), makeUniform("uInt", UniformType::int32, 0, true),
         makeUniform("uUint", UniformType::uint32, 0u, true), makeUniform("uBool", UniformType::boolean, false, true),
         makeUniform("uVec3", UniformType::vec3, glm::vec3(0.0f), true),
         makeUniform("uMat2", UniformType::mat2, glm::mat2(0.0f), true),
         makeUniform("uSelect", UniformType::int32, 0, false)});
    ASSERT_TRUE(program.isValid());

    // 4000000000 is above the int32 maximum of 2147483647, so it arrives intact only as unsigned;
    // it is also exactly representable as a float. The matrix is column-major with columns (1,2)
    // and (3,4), so a transposed upload would draw 1, 3, 2, 4.
    const std::array<UploadCase, 9> cases{{
        {"float", "uFloat", 0.75f, glm::vec4(0.75f)},
        {"double into float", "uFloat", 2.5, glm::vec4(2.5f)},
        {"int into float", "uFloat", 3, glm::vec4(3.0f)},
        {"float into int", "uInt", 4.0f, glm::vec4(4.0f)},
        {"unsigned", "uUint", 4000000000u, glm::vec4(4000000000.0f)},
        {"int into unsigned", "uUint", 9, glm::vec4(9.0f)},
        {"int into bool", "uBool", 1, glm::vec4(1.0f)},
        {"vector", "uVec3", glm::vec3(0.25f, 0.5f, 2.0f), glm::vec4(0.25f, 0.5f, 2.0f, 1.0f)},
        {"matrix", "uMat2", glm::mat2(1.0f, 2.0f, 3.0f, 4.0f), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f)},
    }};
    // This order must match the picked array in the fragment source, because the position found
    // here becomes uSelect. "uVec3" gives 4, the fifth entry.
    const std::array<const char*, 6> selectOrder{"uFloat", "uInt", "uUint", "uBool", "uVec3", "uMat2"};
    for (const UploadCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        auto& uniforms = program.getUniforms();
        // Searching for a std::string makes the comparison go by characters; two const char* would
        // be compared by address. A name absent from selectOrder would give 6, past the end of
        // picked.
        int select = static_cast<int>(
            std::find(selectOrder.begin(), selectOrder.end(), std::string(testCase.uniformName)) - selectOrder.begin());
        uniforms.at("uSelect")->value = select;
        // Writing value directly does not go through setUniform, so the flag has to be set by hand
        // for the next use() to upload it.
        uniforms.at("uSelect")->dirty = true;
        uniforms.at(testCase.uniformName)->value = testCase.value;
        uniforms.at(testCase.uniformName)->dirty = true;
        EXPECT_EQ(draw(program, nullptr), testCase.drawn);
        // The upload must clear the flag, or the same value would be sent again at each use.
        EXPECT_FALSE(uniforms.at(testCase.uniformName)->dirty);
    }
    glUseProgram(0);
}

TEST_F(ShaderTest, ANewUniformKeepsTheSourceDefaultUntilSetOrMarkedDirty) {
    Shader program("source_default", coveringVertex, R"(#version 330 core
uniform float uValue = 0.5;
out vec4 color;
void main() { color = vec4(uValue); })",
                   {makeUniform("uValue", UniformType::float32, 0.25f, true)});
    EXPECT_EQ(draw(program, nullptr), glm::vec4(0.5f));
    program.getUniforms().at("uValue")->dirty = true;
    EXPECT_EQ(draw(program, nullptr), glm::vec4(0.25f));
    program.setUniform("uValue", 2.0f);
    EXPECT_EQ(draw(program, nullptr), glm::vec4(2.0f));
    glUseProgram(0);
}

// uUnused is declared but has no effect on the output, so the linker drops it and its location is
// -1. uDuplicate is not in the source at all, and of its two entries the later one, int32, stays
// in the map. Both names may be logged once only.
TEST_F(ShaderTest, AMissingUniformIsReportedOnceWhateverTheAddressOfItsName) {
    Shader program("missing_uniform", coveringVertex, R"(#version 330 core
uniform float uUnused;
out vec4 color;
void main() { color = vec4(1.0); })",
                   {makeUniform("uUnused", UniformType::float32, 1.0f, true),
                    makeUniform("uDuplicate", UniformType::float32, 1.0f, true),
                    makeUniform("uDuplicate", UniformType::int32, 2, true)});
    EXPECT_EQ(program.getUniforms().at("uUnused")->location, -1);
    EXPECT_EQ(program.getUniforms().at("uDuplicate")->type, UniformType::int32);
    // The copy has the same characters at another address than the literal, so a lookup keyed on
    // the pointer would miss it and log the name a second time.
    std::string otherCopy = "uUnused";
    EXPECT_EQ(program.getUniformLocation(otherCopy.c_str()), -1);
    EXPECT_EQ(countOf(logText(), "Uniform uUnused location not found for shader missing_uniform"), 1u);
    EXPECT_EQ(countOf(logText(), "Uniform uDuplicate location not found for shader missing_uniform"), 1u);
}

// A built-in without a uniform of its own, here world, yields a placeholder with builtIn set to
// none rather than a null pointer.
TEST_F(ShaderTest, TheFactoryMakesTheNamedBuiltInsAndAPlaceholderForTheRest) {
    auto world = Shader::builtInUniform(BuiltInVarRef::world, 0);
    EXPECT_EQ(world->name, "unknown");
    EXPECT_EQ(world->type, UniformType::any);
    EXPECT_EQ(world->builtIn, BuiltInVarRef::none);
    EXPECT_EQ(world->value, UniformValue(0));

    auto color = Shader::builtInUniform(BuiltInVarRef::colorTexture, 2);
    EXPECT_EQ(color->name, "uColorTexture");
    EXPECT_EQ(color->type, UniformType::texture);
    EXPECT_EQ(color->textureUnit, 2);
    EXPECT_FALSE(color->linkable);
    EXPECT_FALSE(color->dirty);
    // The unit is kept for textures and ignored for other built-ins, so the 5 passed here becomes
    // 0. The 800 by 600 below is the value held before any frame has supplied a size.
    EXPECT_EQ(Shader::builtInUniform(BuiltInVarRef::camNear, 5)->textureUnit, 0);
    EXPECT_EQ(Shader::builtInUniform(BuiltInVarRef::screenDimension, 0)->value,
              UniformValue(glm::vec2(800.0f, 600.0f)));
}

// Holds one program that reads the built-in uniforms and packs them into five vectors, with
// uSelect choosing the one to draw. The tests change frame or objects and watch what arrives in
// the pixel.
class BuiltInTest : public ShaderTest {
protected:
    BuiltInTest()
        : program("built_ins", coveringVertex, R"(#version 330 core
uniform float uCamNear;
uniform float uCamFar;
uniform float uNDCNearClip;
uniform float uTimer;
uniform vec2 uScreenDimension;
uniform vec2 uPixelSize;
uniform bool uDepthFlippedY;
uniform bool uDepthReverseFloatZ;
uniform sampler2D uColorTexture;
uniform sampler2D uDepthTexture;
uniform int uSelect;
out vec4 color;
void main() {
    vec4 picked[5] = vec4[](vec4(uCamNear, uCamFar, uNDCNearClip, uTimer),
                            vec4(uScreenDimension, uPixelSize),
                            vec4(uDepthFlippedY ? 1.0 : 0.0, uDepthReverseFloatZ ? 1.0 : 0.0, 0.0, 0.0),
                            texture(uColorTexture, vec2(0.5)), texture(uDepthTexture, vec2(0.5)));
    color = picked[uSelect];
})",
                  {Shader::builtInUniform(BuiltInVarRef::camNear, 0), Shader::builtInUniform(BuiltInVarRef::camFar, 0),
                   Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0),
                   Shader::builtInUniform(BuiltInVarRef::timer, 0),
                   Shader::builtInUniform(BuiltInVarRef::screenDimension, 0),
                   Shader::builtInUniform(BuiltInVarRef::pixelSize, 0),
                   Shader::builtInUniform(BuiltInVarRef::depthFlippedY, 0),
                   Shader::builtInUniform(BuiltInVarRef::depthReverseFloatZ, 0),
                   Shader::builtInUniform(BuiltInVarRef::colorTexture, 2),
                   Shader::builtInUniform(BuiltInVarRef::depthTexture, 3),
                   makeUniform("uSelect", UniformType::int32, 0, false)}) {
        // These numbers are exact in binary floating point, and the window size differs from the
        // 800 by 600 initial value, so a built-in that was not refreshed is noticed.
        frame.nearClip = 0.5f;
        frame.farClip = 25000.0f;
        frame.ndcNearClip = 1.0f;
        frame.runningTime = 12.25f;
        frame.windowWidth = 1920;
        frame.windowHeight = 1080;
        objects.reverseY = true;
        objects.reverseFloatZ = false;
    }

    // select is an index into picked and must be 0 to 4. A null frameParams is passed on to use(),
    // which then has no frame to read from.
    glm::vec4 drawSelected(int select, const gfx::RenderParams* frameParams) {
        program.getUniforms().at("uSelect")->value = select;
        program.getUniforms().at("uSelect")->dirty = true;
        return draw(program, frameParams);
    }

    // The program is made before SetUp runs.
    bool contextReady = (korvid::test::glContext(), true);
    // Members are initialised in declaration order, so program must stay below contextReady, whose
    // initialiser makes sure the GL context exists before the shader compiles.
    Shader program;
    FrameVariables frame;
    gfx::RenderObjects objects;
    // Holds pointers to the two members above, so a later change to frame or objects is seen
    // without rebuilding params.
    gfx::RenderParams params{&frame, &objects, nullptr};
};

// Selections 0 to 2 cover the scalars, the sizes and the flags. The pixel size is the reciprocal
// of the window size, and reverseY arrives as uDepthFlippedY.
TEST_F(BuiltInTest, CarryTheFramesValues) {
    ASSERT_TRUE(program.isValid());
    EXPECT_EQ(drawSelected(0, &params), glm::vec4(0.5f, 25000.0f, 1.0f, 12.25f));
    EXPECT_EQ(drawSelected(1, &params), glm::vec4(1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f));
    EXPECT_EQ(drawSelected(2, &params), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    glUseProgram(0);
}

TEST_F(BuiltInTest, WithoutTheFrameKeepWhatTheyLastReceived) {
    drawSelected(0, &params);
    frame.runningTime = 99.0f;
    EXPECT_EQ(drawSelected(0, nullptr).w, 12.25f);
    EXPECT_EQ(drawSelected(0, &params).w, 99.0f);
    glUseProgram(0);
}

// The colour copy exists and the depth copy does not. Clearing to 0.2, 0.4, 0.6 stores the bytes
// 51, 102, 153, hence the fractions of 255 expected below.
TEST_F(BuiltInTest, BindTheCopiesOnTheirUnitsAndNoTextureWhileACopyIsMissing) {
    FBO::SyncFboDimension(objects.colorCopy, {true, false, false, GL_RGB8, 0, 0}, 4, 4);
    objects.colorCopy->bind();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A leftover texture on unit 3 makes the missing depth copy testable: the draw must replace it
    // with 0, where an untouched unit would still report this id.
    GLuint stale = 0;
    glGenTextures(1, &stale);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, stale);
    glActiveTexture(GL_TEXTURE0);

    glm::vec4 sampled = drawSelected(3, &params);
    EXPECT_NEAR(sampled.r, 51.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(sampled.g, 102.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(sampled.b, 153.0f / 255.0f, 1e-6f);
    // GL_TEXTURE_BINDING_2D reports the active unit, so each unit is activated before the query.
    // Starting bound at -1 keeps a query that writes nothing from passing as the expected 0.
    for (auto [unit, expected] :
         {std::pair{GL_TEXTURE2, objects.colorCopy->getColorTextureId()}, std::pair{GL_TEXTURE3, 0u}}) {
        glActiveTexture(unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(expected));
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &stale);
    glUseProgram(0);
}

} // namespace
