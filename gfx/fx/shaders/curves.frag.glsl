#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform int uMode = 0;
uniform int uFormula = 4;
uniform float uContrast = 0.65;

// A program made for one mode and one formula defines them, so that no pixel chooses.
#ifndef CURVE_MODE
#define CURVE_MODE uMode
#endif
#ifndef CURVE_FORMULA
#define CURVE_FORMULA uFormula
#endif

const float PI = 3.1415927;

// The curved value; some formulas also scale the blend factor.
vec3 curve(vec3 x, inout float blend) {
    switch (CURVE_FORMULA) {
    case 0: {
        vec3 s = sin(PI * 0.5 * x);
        return s * s;
    }
    case 1: {
        vec3 t = x - 0.5;
        return t / (0.5 + abs(t)) + 0.5;
    }
    case 2: return x * x * (3.0 - 2.0 * x);
    case 3: return (1.0524 * exp(6.0 * x) - 1.05248) / (exp(6.0 * x) + 20.0855);
    case 4: blend = 2.0 * uContrast; return x * (x * (1.5 - x) + 0.5);
    case 5: return x * x * x * (x * (x * 6.0 - 15.0) + 10.0);
    case 6: {
        vec3 t = x - 0.5;
        return t / (1.25 * abs(t) + 0.375) + 0.5;
    }
    case 7: return x * x * (x * (x * (x * (x * (x * (x * (1.6 * x - 7.2) + 10.8) - 4.2) - 3.6) + 2.7) - 1.8) + 2.7);
    case 8: return -0.5 * (2.0 * x - 1.0) * (abs(2.0 * x - 1.0) - 2.0) + 0.5;
    case 9: {
        blend = 0.5 * uContrast;
        vec3 s = step(x, vec3(0.5));
        vec3 h = s - 0.5;
        vec3 y = x + h;
        return abs(s - sqrt(y - y * y)) - h;
    }
    case 10: return length(x) < 0.5 ? 2.0 * x * x : (4.0 - 2.0 * x) * x - 1.0;
    default: return x;
    }
}

void main() {
    vec4 color = texture(uColorTexture, pTexCoords);
    float blend = uContrast;
    float luma = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 chroma = color.rgb - luma;
    vec3 result;
    if (CURVE_MODE == 0) {
        vec3 x = curve(vec3(luma), blend);
        result = luma + (x - luma) * blend + chroma;
    } else if (CURVE_MODE == 1) {
        vec3 x = 2.0 * curve(0.5 * chroma + 0.5, blend) - 1.0;
        result = color.rgb + ((luma + x) - color.rgb) * blend;
    } else {
        vec3 x = curve(color.rgb, blend);
        result = color.rgb + (x - color.rgb) * blend;
    }
    oFragment = vec4(result, color.a);
}
