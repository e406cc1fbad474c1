#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform vec2 uPixelSize;
uniform float uStrength = 0.0;
uniform float uClamp = 0.035;
uniform int uPattern = 1;
uniform float uOffsetBias = 1.0;
uniform bool uDebug = false;

const vec3 cLumaCoefficients = vec3(0.2126, 0.7152, 0.0722);

// Per pattern: fetch count, weight factor, and each fetch's offset in pixels as
// scaled * uOffsetBias + fixed ("Pyramid" keeps its half-pixel components unscaled).
const int cFetchCount[4] = int[4](2, 4, 4, 4);
const float cWeightFactor[4] = float[4](1.5, 1.0, 0.51, 0.666);
const vec2 cScaled[16] = vec2[16](
    vec2(1.0 / 3.0), vec2(-1.0 / 3.0), vec2(0.0), vec2(0.0),
    vec2(0.5, -0.5), vec2(-0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5),
    vec2(0.4, -1.2), vec2(-1.2, -0.4), vec2(1.2, 0.4), vec2(-0.4, 1.2),
    vec2(0.0, -1.0), vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0));
const vec2 cFixed[16] = vec2[16](
    vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0),
    vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0),
    vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0),
    vec2(0.5, 0.0), vec2(0.0, -0.5), vec2(0.0, 0.5), vec2(-0.5, 0.0));

void main() {
    vec3 original = texture(uColorTexture, pTexCoords).rgb;
    // A pattern from a hand-written preset must not read outside the tables.
    int pattern = clamp(uPattern, 0, 3);
    vec3 blur = vec3(0.0);
    for (int fetch = 0; fetch < cFetchCount[pattern]; ++fetch) {
        int row = pattern * 4 + fetch;
        vec2 offset = (cScaled[row] * uOffsetBias + cFixed[row]) * uPixelSize;
        blur += texture(uColorTexture, pTexCoords + offset).rgb;
    }
    blur /= float(cFetchCount[pattern]);

    vec3 weights = cLumaCoefficients * uStrength * cWeightFactor[pattern];
    // Clamp 0 is the slider's end: a tiny floor keeps the scale finite.
    float limited = clamp(dot(original - blur, weights) * (0.5 / max(uClamp, 1e-6)) + 0.5, 0.0, 1.0);
    float sharpening = 2.0 * uClamp * limited - uClamp;
    vec3 result = original + sharpening;
    if (uDebug) {
        result = vec3(clamp(0.5 + 4.0 * sharpening, 0.0, 1.0));
    }
    oFragment = vec4(clamp(result, 0.0, 1.0), 1.0);
}
