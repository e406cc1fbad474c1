/*
 * Finds the OpenGL state that a call into a plug-in leaves changed. One table names the values to
 * compare; read() copies them into a flat array in table order, and differences() walks two such
 * arrays with the same table and words each change. leavePlausibleState() binds objects made by
 * the constructor, so that a plug-in relying on GL's defaults shows itself. The order is
 * leavePlausibleState(), read(), the call, read(), differences(), with the GL context current up
 * to the last read().
 */
#include "simhost/GlStateAudit.h"

#include <GL/glew.h>

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <span>
#include <stdexcept>

namespace simhost {

namespace {

// Selects the branch in readState(), and for integersPerUnit also the number of values in
// valuesOf().
enum class Query {
    integers,       // glGetIntegerv
    booleans,       // glGetBooleanv
    enabled,        // glIsEnabled
    integersPerUnit // glGetIntegerv on each of the tracked texture units
};

struct ComparedState {
    const char* name;
    GLenum pname;
    Query query;
    // How many ints the query writes. It is not consulted for integersPerUnit, which takes kUnits.
    int count = 1;
};

constexpr int kUnits = GraphicsStateCache::kTextureUnits;

// The GL states compared before and after each call into a plug-in.
constexpr ComparedState kComparedStates[] = {
    {"GL_VIEWPORT", GL_VIEWPORT, Query::integers, 4},
    {"GL_SCISSOR_BOX", GL_SCISSOR_BOX, Query::integers, 4},
    {"GL_SCISSOR_TEST", GL_SCISSOR_TEST, Query::enabled},
    {"GL_BLEND_SRC_RGB", GL_BLEND_SRC_RGB, Query::integers},
    {"GL_BLEND_DST_RGB", GL_BLEND_DST_RGB, Query::integers},
    {"GL_BLEND_SRC_ALPHA", GL_BLEND_SRC_ALPHA, Query::integers},
    {"GL_BLEND_DST_ALPHA", GL_BLEND_DST_ALPHA, Query::integers},
    {"GL_BLEND_EQUATION_RGB", GL_BLEND_EQUATION_RGB, Query::integers},
    {"GL_BLEND_EQUATION_ALPHA", GL_BLEND_EQUATION_ALPHA, Query::integers},
    {"GL_COLOR_WRITEMASK", GL_COLOR_WRITEMASK, Query::booleans, 4},
    {"GL_DEPTH_FUNC", GL_DEPTH_FUNC, Query::integers},
    {"GL_STENCIL_TEST", GL_STENCIL_TEST, Query::enabled},
    {"GL_STENCIL_WRITEMASK", GL_STENCIL_WRITEMASK, Query::integers},
    {"GL_READ_FRAMEBUFFER_BINDING", GL_READ_FRAMEBUFFER_BINDING, Query::integers},
    {"GL_DRAW_FRAMEBUFFER_BINDING", GL_DRAW_FRAMEBUFFER_BINDING, Query::integers},
    {"GL_DRAW_BUFFER", GL_DRAW_BUFFER, Query::integers},
    {"GL_READ_BUFFER", GL_READ_BUFFER, Query::integers},
    {"GL_RENDERBUFFER_BINDING", GL_RENDERBUFFER_BINDING, Query::integers},
    {"GL_CURRENT_PROGRAM", GL_CURRENT_PROGRAM, Query::integers},
    {"GL_VERTEX_ARRAY_BINDING", GL_VERTEX_ARRAY_BINDING, Query::integers},
    {"GL_ARRAY_BUFFER_BINDING", GL_ARRAY_BUFFER_BINDING, Query::integers},
    {"GL_ELEMENT_ARRAY_BUFFER_BINDING", GL_ELEMENT_ARRAY_BUFFER_BINDING, Query::integers},
    {"GL_PIXEL_PACK_BUFFER_BINDING", GL_PIXEL_PACK_BUFFER_BINDING, Query::integers},
    {"GL_PIXEL_UNPACK_BUFFER_BINDING", GL_PIXEL_UNPACK_BUFFER_BINDING, Query::integers},
    {"GL_UNIFORM_BUFFER_BINDING", GL_UNIFORM_BUFFER_BINDING, Query::integers},
    {"GL_ACTIVE_TEXTURE", GL_ACTIVE_TEXTURE, Query::integers},
    {"GL_CLIENT_ACTIVE_TEXTURE", GL_CLIENT_ACTIVE_TEXTURE, Query::integers},
    {"GL_TEXTURE_BINDING_2D", GL_TEXTURE_BINDING_2D, Query::integersPerUnit},
    {"GL_TEXTURE_BINDING_2D_MULTISAMPLE", GL_TEXTURE_BINDING_2D_MULTISAMPLE, Query::integersPerUnit},
    {"GL_SAMPLER_BINDING", GL_SAMPLER_BINDING, Query::integersPerUnit},
    {"GL_UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT, Query::integers},
    {"GL_UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH, Query::integers},
    {"GL_UNPACK_SKIP_ROWS", GL_UNPACK_SKIP_ROWS, Query::integers},
    {"GL_UNPACK_SKIP_PIXELS", GL_UNPACK_SKIP_PIXELS, Query::integers},
    {"GL_PACK_ALIGNMENT", GL_PACK_ALIGNMENT, Query::integers},
    {"GL_PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH, Query::integers},
    {"GL_MULTISAMPLE", GL_MULTISAMPLE, Query::enabled},
    {"GL_SAMPLE_ALPHA_TO_COVERAGE", GL_SAMPLE_ALPHA_TO_COVERAGE, Query::enabled},
    {"GL_PROGRAM_POINT_SIZE", GL_PROGRAM_POINT_SIZE, Query::enabled},
    {"GL_FRAMEBUFFER_SRGB", GL_FRAMEBUFFER_SRGB, Query::enabled},
    {"GL_CULL_FACE", GL_CULL_FACE, Query::enabled},
    {"GL_CULL_FACE_MODE", GL_CULL_FACE_MODE, Query::integers},
    {"GL_FRONT_FACE", GL_FRONT_FACE, Query::integers},
    {"GL_POLYGON_MODE", GL_POLYGON_MODE, Query::integers, 2},
    {"GL_POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL, Query::enabled},
    {"GL_DEPTH_CLAMP", GL_DEPTH_CLAMP, Query::enabled},
    {"GL_PRIMITIVE_RESTART", GL_PRIMITIVE_RESTART, Query::enabled},
    {"GL_RASTERIZER_DISCARD", GL_RASTERIZER_DISCARD, Query::enabled},
    {"GL_COLOR_LOGIC_OP", GL_COLOR_LOGIC_OP, Query::enabled},
    {"GL_DITHER", GL_DITHER, Query::enabled},
    {"GL_LINE_SMOOTH", GL_LINE_SMOOTH, Query::enabled},
    {"GL_CLIP_DISTANCE0", GL_CLIP_DISTANCE0, Query::enabled},
    {"GL_MATRIX_MODE", GL_MATRIX_MODE, Query::integers},
    {"GL_MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH, Query::integers},
    {"GL_PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH, Query::integers},
    {"GL_ATTRIB_STACK_DEPTH", GL_ATTRIB_STACK_DEPTH, Query::integers},
    {"GL_CLIENT_ATTRIB_STACK_DEPTH", GL_CLIENT_ATTRIB_STACK_DEPTH, Query::integers},
    {"GL_VERTEX_ARRAY", GL_VERTEX_ARRAY, Query::enabled},
    {"GL_TEXTURE_COORD_ARRAY", GL_TEXTURE_COORD_ARRAY, Query::enabled},
    {"GL_COLOR_ARRAY", GL_COLOR_ARRAY, Query::enabled},
};

// The ints a row occupies in a snapshot: GL_VIEWPORT takes 4, GL_DEPTH_FUNC 1 and
// GL_SAMPLER_BINDING 8, one per unit. read() and differences() both step by this number, which
// keeps them aligned.
constexpr int valuesOf(const ComparedState& state) {
    return state.query == Query::integersPerUnit ? kUnits : state.count;
}

constexpr int totalValues() {
    int total = 0;
    for (const ComparedState& state : kComparedStates) {
        total += valuesOf(state);
    }
    return total;
}

// The table takes 91 of the 128 ints. Another row per unit would add 8, and a table that outgrows
// the array stops the build instead of writing past the end of a snapshot.
static_assert(totalValues() <= static_cast<int>(GlStateAudit::kMaxValues));

// Writes valuesOf(state) ints to out, which must have room for them.
void readState(const ComparedState& state, int* out) {
    switch (state.query) {
    case Query::integers:
        glGetIntegerv(state.pname, out);
        break;
    case Query::booleans: {
        // glGetBooleanv writes GLboolean, which is narrower than int, so the values land here and
        // are widened by the copy. A booleans row can therefore have at most 4 values.
        std::array<GLboolean, 4> values{};
        glGetBooleanv(state.pname, values.data());
        std::copy_n(values.begin(), state.count, out);
        break;
    }
    case Query::enabled:
        *out = glIsEnabled(state.pname);
        break;
    // These bindings are read from the active unit, so each unit is made active in turn. Putting
    // the old one back matters: otherwise unit 7 would stay active, the plug-in would start from
    // it, and the second snapshot would show a GL_ACTIVE_TEXTURE change that the plug-in never
    // made.
    case Query::integersPerUnit: {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (int unit = 0; unit < kUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glGetIntegerv(state.pname, out + unit);
        }
        glActiveTexture(static_cast<GLenum>(active));
        break;
    }
    }
}

// One value is printed bare, as "515"; several are put in brackets, as "(1, 1, 318, 198)".
std::string listed(std::span<const int> values) {
    return values.size() == 1 ? std::to_string(values[0]) : fmt::format("({})", fmt::join(values, ", "));
}

// Links a program from a vertex shader alone, which the compatibility profile allows. It is there
// to be bound, so that GL_CURRENT_PROGRAM is not 0 when a plug-in is called.
unsigned makeProgram() {
    const char* source = "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n";
    unsigned shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    unsigned program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // The shader lives on while it is attached and goes away with the program.
    glDeleteShader(shader);
    // The compile status is not asked for; a failed compile makes the link fail, which is caught
    // here.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        throw std::runtime_error("simhost cannot link the program its GL state checks bind");
    }
    return program;
}

} // namespace

// Needs a current context. makeProgram() runs before the other objects are made and deletes its
// own program on failure, so its exception leaves no GL object behind.
GlStateAudit::GlStateAudit(GraphicsStateCache& cache) : cache(cache), program(makeProgram()) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &arrayBuffer);
    // A generated name becomes a buffer object only at its first bind.
    glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    // A texture a plug-in samples by mistake shows as magenta.
    constexpr std::array<std::uint8_t, 4> magenta = {255, 0, 255, 255};
    for (unsigned texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The binds above went around the cache, so its record of what the units hold may no longer be
    // true.
    cache.forget();
}

// The context must still be current here, which is why Host::release() drops the audit before the
// context.
GlStateAudit::~GlStateAudit() {
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    glDeleteBuffers(1, &arrayBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
}

// Binds objects other than 0 and moves several settings away from those of Host::resetGlState().
// For 320x200 the scissor box is (1, 1, 318, 198); the viewport is the same, except for window
// drawing, where it is (0, 0, 320, 200). Width and height have to be at least 2, as GL rejects
// negative sizes.
void GlStateAudit::leavePlausibleState(int width, int height, bool drawsWindow) {
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    for (int unit = 0; unit < GraphicsStateCache::kTextureUnits; ++unit) {
        // Bound through the cache so that its record matches GL; otherwise changedBehind() would
        // blame the plug-in for these binds.
        cache.bindTexture(static_cast<int>(textures[static_cast<std::size_t>(unit)]), unit);
    }
    // With unit 2 active, a plug-in that binds a texture without choosing a unit first changes
    // this unit and is reported.
    glActiveTexture(GL_TEXTURE2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (drawsWindow) {
        glViewport(0, 0, width, height);
    } else {
        glViewport(1, 1, width - 2, height - 2);
    }
    glScissor(1, 1, width - 2, height - 2);
    glEnable(GL_SCISSOR_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_MULTISAMPLE);
}

// Must leave GL as it found it, because the first snapshot is taken between setting up the state
// and making the call.
GlStateAudit::Snapshot GlStateAudit::read() {
    Snapshot snapshot{};
    int* out = snapshot.data();
    for (const ComparedState& state : kComparedStates) {
        readState(state, out);
        out += valuesOf(state);
    }
    return snapshot;
}

// Both snapshots must come from read(): the values carry no names and are matched to the table by
// position alone. An empty result means that no compared value changed.
std::vector<std::string> GlStateAudit::differences(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> changed;
    std::size_t offset = 0;
    for (const ComparedState& state : kComparedStates) {
        const auto count = static_cast<std::size_t>(valuesOf(state));
        std::span<const int> was(before.data() + offset, count);
        std::span<const int> now(after.data() + offset, count);
        // Advanced before the early continue, or an unchanged row would shift the rows after it.
        offset += count;
        if (std::equal(was.begin(), was.end(), now.begin())) {
            continue;
        }
        if (state.query != Query::integersPerUnit) {
            changed.push_back(fmt::format("{} {} -> {}", state.name, listed(was), listed(now)));
            continue;
        }
        // Lists only the units that differ: if unit 3 goes from texture 7 to none, the line is
        // "GL_TEXTURE_BINDING_2D of unit 3 7 -> 0" and the other seven stay silent.
        for (std::size_t unit = 0; unit < count; ++unit) {
            if (was[unit] != now[unit]) {
                changed.push_back(fmt::format("{} of unit {} {} -> {}", state.name, unit, was[unit], now[unit]));
            }
        }
    }
    return changed;
}

} // namespace simhost
