#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform float uTimer = 0.0;
uniform float uIntensity = 0.0;
uniform float uVariance = 0.4;
uniform float uMean = 0.5;
uniform int uSignalToNoiseRatio = 2;

const float PI = 3.1415927;
const int kMinSignalToNoise = 0;
const int kMaxSignalToNoise = 16;

// A program made for one ratio defines it: a known exponent is a few products, not a power.
#ifndef GRAIN_SIGNAL_TO_NOISE
#define GRAIN_SIGNAL_TO_NOISE clamp(uSignalToNoiseRatio, kMinSignalToNoise, kMaxSignalToNoise)
#endif

vec3 FilmGrainPass(vec3 color, vec2 p) {
    float invLuma = dot(color, vec3(-1.0 / 3.0)) + 1.0;
    float t = uTimer;
    float seed = p.x * 12.9898 + p.y * 78.233;
    float u1 = fract(sin(seed) * 43758.5453 + t);
    float u2 = fract(cos(seed) * 53758.5453 - t);
    // A hand-written preset may go past the slider; a negative exponent of white's 0 is infinite.
    int signalToNoise = GRAIN_SIGNAL_TO_NOISE;
    float stn = signalToNoise != 0 ? pow(abs(invLuma), float(signalToNoise)) : 1.0;
    float spread = uVariance * uVariance * stn;
    // Keeps the logarithm finite.
    u1 = max(u1, 0.0001);
    float r = sqrt(-log(u1));
    float theta = 2.0 * PI * u2;
    float gauss = spread * r * cos(theta) + uMean;
    float grain = (1.0 + uIntensity) + ((1.0 - uIntensity) - (1.0 + uIntensity)) * gauss;
    return color * grain;
}

void main() {
    oFragment = vec4(FilmGrainPass(texture(uColorTexture, pTexCoords).rgb, pTexCoords), 1.0);
}
