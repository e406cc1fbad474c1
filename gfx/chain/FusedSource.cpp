#include "gfx/chain/FusedSource.h"

#include <cctype>
#include <vector>

namespace gfx::chain {

namespace {

constexpr std::string_view colourParameter = "fusedColour";
// The colour as the 8-bit frame stores it and gives it back. Alpha is left as it is: every effect
// writes 1 or the alpha it read, which is already a step. The compiler would fold the step into the
// arithmetic of the effects on either side of it (a scale into the next one's constants, a product
// into a fused multiply-add), which it cannot do with a colour written to and read from the frame:
// the colour goes through an identity it cannot see through, an exclusive or with a uniform that
// stays 0. ("precise" would not do: the effect before the step would compute without contraction.)
constexpr std::string_view storedFunction =
    "uniform uint uFusedOpaqueZero = 0u;\n"
    "vec3 fusedOpaque(vec3 colour) {\n"
    "    return uintBitsToFloat(floatBitsToUint(colour) ^ uvec3(uFusedOpaqueZero));\n"
    "}\n"
    "vec4 fusedStored(vec4 colour) {\n"
    "    vec3 stepped = round(clamp(fusedOpaque(colour.rgb), 0.0, 1.0) * 255.0) * (1.0 / 255.0);\n"
    "    return vec4(fusedOpaque(stepped), colour.a);\n"
    "}\n\n";
constexpr std::string_view mainSignature = "void main()";
// Declared once by the program.
constexpr std::string_view sharedDeclarations[] = {"in vec2 pTexCoords;", "out vec4 oFragment;"};

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

void replaceAll(std::string& text, std::string_view part, std::string_view replacement) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + replacement.size())) {
        text.replace(at, part.size(), replacement);
    }
}

bool startsName(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool continuesName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

std::size_t lineEnd(std::string_view source, std::size_t at) {
    const std::size_t end = source.find('\n', at);
    return end == std::string_view::npos ? source.size() : end;
}

// The names declared outside every function (uniforms, constants, functions) and the macros the
// source defines. A declaration's name is its last word before "(", "[", "=" or ";".
struct DeclaredNames {
    std::vector<std::string> declared;
    std::vector<std::string> macros;
};

DeclaredNames declaredNames(std::string_view source) {
    DeclaredNames names;
    int depth = 0;
    bool named = false;
    std::string_view lastWord;
    bool lineStart = true;
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        if (lineStart && c == '#') {
            const std::size_t end = lineEnd(source, at);
            constexpr std::string_view define = "#define ";
            if (source.substr(at, define.size()) == define) {
                std::size_t nameEnd = at + define.size();
                while (nameEnd < end && continuesName(source[nameEnd])) {
                    ++nameEnd;
                }
                names.macros.emplace_back(source.substr(at + define.size(), nameEnd - at - define.size()));
            }
            at = end;
            continue;
        }
        if (source.substr(at, 2) == "//") {
            at = lineEnd(source, at);
            continue;
        }
        if (source.substr(at, 2) == "/*") {
            const std::size_t end = source.find("*/", at + 2);
            at = end == std::string_view::npos ? source.size() : end + 2;
            continue;
        }
        lineStart = c == '\n' || (lineStart && std::isspace(static_cast<unsigned char>(c)) != 0);
        if (startsName(c) || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            std::size_t end = at + 1;
            while (end < source.size() && continuesName(source[end])) {
                ++end;
            }
            if (startsName(c) && depth == 0) {
                lastWord = source.substr(at, end - at);
            }
            at = end;
            continue;
        }
        const bool declares = c == '(' || c == '[' || c == '=' || c == ';';
        if (depth == 0 && declares && !named && !lastWord.empty()) {
            names.declared.emplace_back(lastWord);
            named = true;
        }
        if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            --depth;
        }
        if (depth == 0 && (c == ';' || c == '}')) {
            named = false;
            lastWord = {};
        }
        ++at;
    }
    return names;
}

} // namespace

bool FusedSource::add(std::string_view fragmentSource, const std::string& prefix, const std::string& definitions) {
    const std::size_t versionEnd = fragmentSource.find('\n');
    if (versionEnd == std::string_view::npos || occurrences(fragmentSource, colourSample) != 1 ||
        occurrences(fragmentSource, "uColorTexture") != 2 || occurrences(fragmentSource, mainSignature) != 1) {
        return false;
    }
    std::string body(fragmentSource.substr(versionEnd + 1));
    for (std::string_view declaration : sharedDeclarations) {
        replaceAll(body, declaration, "");
    }
    replaceAll(body, colourSample, colourParameter);
    replaceAll(body, "oFragment", colourParameter);
    const DeclaredNames names = declaredNames(body);
    replaceAll(body, mainSignature, "void main(inout vec4 fusedColour)");
    functions += definitions.empty() ? "" : definitions + "\n";
    for (const std::string& name : names.declared) {
        functions += "#define " + name + " " + prefix + name + "\n";
    }
    functions += body;
    for (const std::string& name : names.declared) {
        functions += "#undef " + name + "\n";
    }
    for (const std::string& name : names.macros) {
        functions += "#undef " + name + "\n";
    }
    // Each effect's output was stored in the 8-bit frame: clamped and rounded to its steps, so that
    // the run draws the frame that the effects one by one drew. The last effect's output is stored by
    // the draw itself.
    if (!calls.empty()) {
        calls += "    fusedColour = fusedStored(fusedColour);\n";
    }
    calls += "    " + prefix + "main(fusedColour);\n";
    return true;
}

std::string FusedSource::text() const {
    // The pixel is read where it is written: the run may draw into the texture it reads.
    return "#version 460\n\nin vec2 pTexCoords;\nout vec4 oFragment;\nuniform sampler2D uColorTexture;\n\n" +
           std::string(storedFunction) + functions +
           "\nvoid main() {\n    vec4 fusedColour = texelFetch(uColorTexture, ivec2(gl_FragCoord.xy), 0);\n" + calls +
           "    oFragment = fusedColour;\n}\n";
}

} // namespace gfx::chain
