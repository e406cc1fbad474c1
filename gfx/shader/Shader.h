/*
 * Declares the base for GL programs: it holds the program id, the sources and a map of uniforms,
 * and uploads values to them. A derived class passes its data to the constructor; after that the
 * caller can check isValid, calls use before drawing and changes inputs with setUniform. Values
 * given to setUniform are stored in the Uniform as well as sent, while the setters from setBool to
 * setMat4 go straight to GL and leave the stored values alone. The uploads act on the program that
 * is current.
 */
#pragma once

#include "gfx/shader/BuiltInVarRef.h"
#include "gfx/shader/Uniform.h"

#include <GL/glew.h>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
struct RenderParams;
}

namespace gfx::shader {

using UniformList = std::vector<std::shared_ptr<Uniform>>;

// One GL program, compiled and linked at construction, with its named uniforms. Concrete
// programs derive from it and only pass their name, sources and uniforms.
class Shader {
public:
    // The sources are kept for the getters; uniformList is only read, but its Uniform objects stay
    // shared with the caller's list.
    Shader(std::string name, std::string vertexSource, std::string fragmentSource, const UniformList& uniformList,
           std::optional<std::string> geometrySource = std::nullopt);
    // A copy would share the GL program and the Uniform objects with the original.
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    GLuint getId() const { return programId; }
    // False after a compile or link error, when the uniform map is empty too.
    bool isValid() const { return valid; }
    const std::string& getName() const { return name; }
    const std::string& getVertexSource() const { return vertexSource; }
    const std::string& getFragmentSource() const { return fragmentSource; }
    // Callers can change values here; a change goes out at the next use only if dirty is set.
    std::map<std::string, std::shared_ptr<Uniform>>& getUniforms() { return uniforms; }
    const std::map<std::string, std::shared_ptr<Uniform>>& getUniforms() const { return uniforms; }

    // Makes the program current, feeds the built-ins when given the frame, uploads what changed.
    void use(const RenderParams* params);
    // The program must be current.
    void setUniform(const std::string& uniformName, const UniformValue& value);
    // Returns -1 for a name that is not active in the linked program; GL may drop unused uniforms,
    // so a declared one can miss as well.
    GLint getUniformLocation(const char* uniformName);

    // textureUnit counts only for the texture built-ins.
    static std::shared_ptr<Uniform> builtInUniform(BuiltInVarRef builtIn, unsigned int textureUnit);

    void updateBuiltInVars(const RenderParams& params);
    // Uploads regardless of the dirty flag, then clears it.
    void applyUniformValue(Uniform& uniform);
    void applyUniformValues();
    // Points the sampler at the uniform's unit and binds the texture there; the unit stays active.
    void bindTextureUniform(const Uniform& uniform, GLuint texture);

    // GL has no boolean uniform call; a GLSL bool takes an integer, 0 for false.
    void setBool(GLint location, bool value) { glUniform1i(location, value ? 1 : 0); }
    // Sampler uniforms go through here too, with the texture unit as the value.
    void setInt(GLint location, int value) { glUniform1i(location, value); }
    void setUint(GLint location, unsigned int value) { glUniform1ui(location, value); }
    void setFloat(GLint location, float value) { glUniform1f(location, value); }
    void setVec2(GLint location, const glm::vec2& value) { glUniform2fv(location, 1, &value[0]); }
    void setVec2(GLint location, float x, float y) { glUniform2f(location, x, y); }
    void setVec3(GLint location, const glm::vec3& value) { glUniform3fv(location, 1, &value[0]); }
    void setVec3(GLint location, float x, float y, float z) { glUniform3f(location, x, y, z); }
    void setVec4(GLint location, const glm::vec4& value) { glUniform4fv(location, 1, &value[0]); }
    void setVec4(GLint location, float x, float y, float z, float w) { glUniform4f(location, x, y, z, w); }
    // GL_FALSE means no transpose: glm stores matrices column by column, as GL expects.
    void setMat2(GLint location, const glm::mat2& value) { glUniformMatrix2fv(location, 1, GL_FALSE, &value[0][0]); }
    void setMat3(GLint location, const glm::mat3& value) { glUniformMatrix3fv(location, 1, GL_FALSE, &value[0][0]); }
    // The upload table has no mat4 entry; matrices of this size come from the built-in feeds or
    // direct calls.
    void setMat4(GLint location, const glm::mat4& value) { glUniformMatrix4fv(location, 1, GL_FALSE, &value[0][0]); }

    // The same setters by name; the name's location is asked of GL once.
    void setBool(const char* uniformName, bool value) { setBool(getUniformLocation(uniformName), value); }
    void setInt(const char* uniformName, int value) { setInt(getUniformLocation(uniformName), value); }
    void setUint(const char* uniformName, unsigned int value) { setUint(getUniformLocation(uniformName), value); }
    void setFloat(const char* uniformName, float value) { setFloat(getUniformLocation(uniformName), value); }
    void setVec2(const char* uniformName, const glm::vec2& value) { setVec2(getUniformLocation(uniformName), value); }
    void setVec2(const char* uniformName, float x, float y) { setVec2(getUniformLocation(uniformName), x, y); }
    void setVec3(const char* uniformName, const glm::vec3& value) { setVec3(getUniformLocation(uniformName), value); }
    void setVec3(const char* uniformName, float x, float y, float z) {
        setVec3(getUniformLocation(uniformName), x, y, z);
    }
    void setVec4(const char* uniformName, const glm::vec4& value) { setVec4(getUniformLocation(uniformName), value); }
    void setVec4(const char* uniformName, float x, float y, float z, float w) {
        setVec4(getUniformLocation(uniformName), x, y, z, w);
    }
    void setMat2(const char* uniformName, const glm::mat2& value) { setMat2(getUniformLocation(uniformName), value); }
    void setMat3(const char* uniformName, const glm::mat3& value) { setMat3(getUniformLocation(uniformName), value); }
    void setMat4(const char* uniformName, const glm::mat4& value) { setMat4(getUniformLocation(uniformName), value); }

    // Uploads a value by the alternative it holds (uniforms of type `any`).
    struct UniformValueSet {
        // Held by reference, so the set must not outlive the shader and uniform;
        // uploadByAlternative makes one for a single visit.
        Shader& shader;
        const Uniform& uniform;
        // std::visit needs a call that fits each alternative of UniformValue, so a new alternative
        // needs its own overload.
        void operator()(bool value) const { shader.setBool(uniform.location, value); }
        void operator()(std::int32_t value) const { shader.setInt(uniform.location, value); }
        void operator()(float value) const { shader.setFloat(uniform.location, value); }
        // glUniform1f takes a float, so precision beyond that is lost.
        void operator()(double value) const { shader.setFloat(uniform.location, static_cast<float>(value)); }
        void operator()(std::uint32_t value) const { shader.setUint(uniform.location, value); }
        void operator()(const glm::vec2& value) const { shader.setVec2(uniform.location, value); }
        void operator()(const glm::vec3& value) const { shader.setVec3(uniform.location, value); }
        void operator()(const glm::vec4& value) const { shader.setVec4(uniform.location, value); }
        void operator()(const glm::mat2& value) const { shader.setMat2(uniform.location, value); }
        void operator()(const glm::mat3& value) const { shader.setMat3(uniform.location, value); }
    };

protected:
    void init(const UniformList& uniformList);
    void checkCompileErrors(GLuint object, const std::string& stage);

private:
    GLuint compileStage(GLenum stageType, const std::string& source, const char* stage);
    void registerUniforms(const UniformList& uniformList);

    bool valid = false;
    // Ordered by name, so feeds and uploads run in name order and not in list order.
    std::map<std::string, std::shared_ptr<Uniform>> uniforms;
    GLuint programId = 0;
    std::string name;
    std::string vertexSource;
    std::string fragmentSource;
    // Empty means that no geometry stage is compiled or attached.
    std::optional<std::string> geometrySource;
    // Keyed by the name's text; std::less<> finds a C string without making a std::string.
    std::map<std::string, GLint, std::less<>> locationCache;
};

} // namespace gfx::shader
