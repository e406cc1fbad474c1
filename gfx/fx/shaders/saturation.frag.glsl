#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform int uCoefficientMode = 1;
uniform vec3 uCustomCoefficient = vec3(0.2125, 0.7154, 0.0721);
uniform float uAdjustment = 1.0;

// Channel weights by mode; row 0 stands for the custom weights.
const vec3 cCoefficients[18] = vec3[18](
    vec3(0.0), vec3(0.2125, 0.7154, 0.0721), vec3(0.3333333, 0.3333334, 0.3333333), vec3(0.18, 0.41, 0.41),
    vec3(0.25, 0.39, 0.36), vec3(0.21, 0.40, 0.39), vec3(0.20, 0.41, 0.39), vec3(0.21, 0.42, 0.37),
    vec3(0.22, 0.42, 0.36), vec3(0.31, 0.36, 0.33), vec3(0.28, 0.41, 0.31), vec3(0.23, 0.37, 0.40),
    vec3(0.33, 0.36, 0.31), vec3(0.36, 0.31, 0.33), vec3(0.21, 0.42, 0.37), vec3(0.24, 0.37, 0.39),
    vec3(0.27, 0.36, 0.37), vec3(0.25, 0.35, 0.40));

vec3 SaturationPass(vec3 col) {
    // A mode from a hand-written preset must not read outside the table.
    int mode = clamp(uCoefficientMode, 0, 17);
    vec3 weights = mode == 0 ? uCustomCoefficient : cCoefficients[mode];
    float grey = dot(weights, col);
    return vec3(grey) + (col - vec3(grey)) * uAdjustment;
}

void main() {
    oFragment = vec4(SaturationPass(texture(uColorTexture, pTexCoords).rgb), 1.0);
}
