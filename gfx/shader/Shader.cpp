/*
 * Compiles and links a GL program, then keeps a map of named uniforms and sends their values to
 * GL. Construction runs init, which compiles the stages, links them and, on success, registers the
 * uniforms with their locations. On each draw, use makes the program current, feeds the built-ins
 * and then uploads the dirty uniforms through a table indexed by type. setUniform stores and
 * uploads one value at once. These steps call GL, so a context must be current from construction
 * on.
 */
#include "gfx/shader/Shader.h"

#include "foundation/Logger.h"
#include "gfx/RenderParams.h"
#include "gfx/shader/BuiltInVars.h"

#include <array>
#include <utility>

namespace gfx::shader {

namespace {

constexpr GLsizei infoLogSize = 1024;

using Upload = void (*)(Shader&, Uniform&);

// Numbers are converted to the declared type, since GL ignores a call of the wrong kind.
template <typename T, void (Shader::*set)(GLint, T)> void uploadNumber(Shader& shader, Uniform& uniform) {
    if (std::optional<T> number = numericAs<T>(uniform.value)) {
        (shader.*set)(uniform.location, *number);
        return;
    }
    logger::log(logger::Level::warn, "shader", "uniform {} of shader {} holds no number", uniform.name,
                shader.getName());
}

// No conversion here: a vec3 held by a vec4 uniform is logged and nothing is uploaded.
template <typename T, void (Shader::*set)(GLint, const T&)> void uploadExact(Shader& shader, Uniform& uniform) {
    if (const T* held = std::get_if<T>(&uniform.value)) {
        (shader.*set)(uniform.location, *held);
        return;
    }
    logger::log(logger::Level::warn, "shader", "uniform {} of shader {} holds no {} value", uniform.name,
                shader.getName(), uniformTypeName(uniform.type));
}

void uploadByAlternative(Shader& shader, Uniform& uniform) {
    std::visit(Shader::UniformValueSet{shader, uniform}, uniform.value);
}

void uploadTexture(Shader& shader, Uniform& uniform) {
    // A value that holds no number becomes texture 0, which unbinds the unit.
    shader.bindTextureUniform(uniform, numericAs<std::uint32_t>(uniform.value).value_or(0));
}

// Indexed by UniformType.
constexpr std::array<Upload, 11> uploads{
    uploadByAlternative,
    uploadNumber<float, &Shader::setFloat>,
    uploadNumber<int, &Shader::setInt>,
    uploadNumber<unsigned int, &Shader::setUint>,
    uploadNumber<bool, &Shader::setBool>,
    uploadExact<glm::vec2, &Shader::setVec2>,
    uploadExact<glm::vec3, &Shader::setVec3>,
    uploadExact<glm::vec4, &Shader::setVec4>,
    uploadExact<glm::mat2, &Shader::setMat2>,
    uploadExact<glm::mat3, &Shader::setMat3>,
    uploadTexture,
};

} // namespace

Shader::Shader(std::string name, std::string vertexSource, std::string fragmentSource, const UniformList& uniformList,
               std::optional<std::string> geometrySource)
    : name(std::move(name)), vertexSource(std::move(vertexSource)), fragmentSource(std::move(fragmentSource)),
      geometrySource(std::move(geometrySource)) {
    init(uniformList);
}

void Shader::init(const UniformList& uniformList) {
    // Starts true; a stage or link failure then clears it, and the remaining steps still run so
    // that their errors are logged too.
    valid = true;
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, "Vertex");
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, "Fragment");
    GLuint geometry = geometrySource ? compileStage(GL_GEOMETRY_SHADER, *geometrySource, "Geometry") : 0;

    programId = glCreateProgram();
    glAttachShader(programId, vertex);
    glAttachShader(programId, fragment);
    if (geometry != 0) {
        glAttachShader(programId, geometry);
    }
    glLinkProgram(programId);
    checkCompileErrors(programId, "Program");

    for (GLuint stage : {vertex, fragment, geometry}) {
        if (stage != 0) {
            // GL only marks an attached shader for deletion, so the program keeps working and the
            // stage goes when it is no longer attached.
            glDeleteShader(stage);
        }
    }
    // After a failure the uniform map stays empty, and setUniform then only logs.
    if (valid) {
        registerUniforms(uniformList);
    }
}

GLuint Shader::compileStage(GLenum stageType, const std::string& source, const char* stage) {
    GLuint object = glCreateShader(stageType);
    const char* text = source.c_str();
    glShaderSource(object, 1, &text, nullptr);
    glCompileShader(object);
    checkCompileErrors(object, stage);
    return object;
}

void Shader::registerUniforms(const UniformList& uniformList) {
    for (const std::shared_ptr<Uniform>& uniform : uniformList) {
        uniforms[uniform->name] = uniform;
    }
    // After the list is in, so a replaced duplicate is not looked up for nothing.
    for (auto& [uniformName, uniform] : uniforms) {
        // The location is written into the shared Uniform object, so one object put in the lists
        // of two shaders would keep only the later location.
        uniform->location = getUniformLocation(uniform->name.c_str());
    }
}

void Shader::checkCompileErrors(GLuint object, const std::string& stage) {
    GLint success = GL_FALSE;
    std::array<char, infoLogSize> infoLog{};
    // The text picks the query: only "Program" reads the link status, so it must match what init
    // passes.
    if (stage == "Program") {
        glGetProgramiv(object, GL_LINK_STATUS, &success);
        if (success == GL_FALSE) {
            glGetProgramInfoLog(object, infoLogSize, nullptr, infoLog.data());
            logger::log(logger::Level::error, "shader", "error linking {}[{}]: {}", stage, name, infoLog.data());
            valid = false;
        }
        return;
    }
    glGetShaderiv(object, GL_COMPILE_STATUS, &success);
    if (success == GL_FALSE) {
        glGetShaderInfoLog(object, infoLogSize, nullptr, infoLog.data());
        logger::log(logger::Level::error, "shader", "error compiling {}[{}]: {}", stage, name, infoLog.data());
        valid = false;
    }
}

GLint Shader::getUniformLocation(const char* uniformName) {
    if (auto cached = locationCache.find(std::string_view(uniformName)); cached != locationCache.end()) {
        return cached->second;
    }
    GLint location = glGetUniformLocation(programId, uniformName);
    // A miss, -1, is cached as well, so the warning below appears once per name; GL ignores
    // uploads to location -1.
    locationCache.emplace(uniformName, location);
    if (location == -1) {
        logger::log(logger::Level::warn, "shader", "Uniform {} location not found for shader {}", uniformName, name);
    }
    return location;
}

void Shader::use(const RenderParams* params) {
    // glUniform calls write to the current program, so this has to come first.
    glUseProgram(programId);
    if (params != nullptr) {
        // Feeds run before dirty values go out; a built-in that is still dirty would have its fed
        // value overwritten by the stored one.
        updateBuiltInVars(*params);
    }
    applyUniformValues();
}

void Shader::updateBuiltInVars(const RenderParams& params) {
    for (auto& [uniformName, uniform] : uniforms) {
        if (uniform->builtIn != BuiltInVarRef::none) {
            builtInVar(uniform->builtIn).feed(*this, *uniform, params);
        }
    }
}

void Shader::applyUniformValues() {
    for (auto& [uniformName, uniform] : uniforms) {
        if (uniform->dirty) {
            applyUniformValue(*uniform);
        }
    }
}

void Shader::applyUniformValue(Uniform& uniform) {
    auto index = static_cast<std::size_t>(uniform.type);
    if (index < uploads.size()) {
        uploads[index](*this, uniform);
    }
    // Cleared even when the upload only logged a warning, so a bad value is reported once rather
    // than on each use.
    uniform.dirty = false;
}

void Shader::bindTextureUniform(const Uniform& uniform, GLuint texture) {
    // The sampler holds the unit's number, not the texture id: unit 1 sends 1 and binds at
    // GL_TEXTURE1.
    setInt(uniform.location, uniform.textureUnit);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(uniform.textureUnit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

void Shader::setUniform(const std::string& uniformName, const UniformValue& value) {
    auto found = uniforms.find(uniformName);
    if (found == uniforms.end()) {
        logger::log(logger::Level::warn, "shader", "setUniform failed setting variable {} for shader {}", uniformName,
                    name);
        return;
    }
    found->second->value = value;
    applyUniformValue(*found->second);
}

std::shared_ptr<Uniform> Shader::builtInUniform(BuiltInVarRef builtIn, unsigned int textureUnit) {
    const BuiltInVar& var = builtInVar(builtIn);
    if (var.uniformName == nullptr) {
        // The placeholder has type any and no builtIn assigned; several in one list share the name
        // "unknown", so the map keeps one.
        return makeUniform("unknown", UniformType::any, 0, false);
    }
    // Only samplers keep the unit; for other types the argument is dropped.
    bool sampler = var.type == UniformType::texture;
    auto uniform =
        makeUniform(var.uniformName, var.type, var.initialValue, false, sampler ? static_cast<int>(textureUnit) : 0);
    uniform->builtIn = builtIn;
    return uniform;
}

} // namespace gfx::shader
