#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform vec2 uPixelSize;
uniform int uType = 0;
uniform float uRatio = 1.0;
uniform float uRadius = 2.0;
uniform float uIntensity = 0.0;
uniform int uSlope = 2;
uniform vec2 uCenter = vec2(0.5, 0.5);

const int kMinSlope = 2;
const int kMaxSlope = 16;

// A program made for one shape and one slope defines them, so that no pixel chooses.
#ifndef VIGNETTE_TYPE
#define VIGNETTE_TYPE uType
#endif
#ifndef VIGNETTE_SLOPE
#define VIGNETTE_SLOPE clamp(uSlope, kMinSlope, kMaxSlope)
#endif

float original(vec2 t, float aspect) {
    // The distance is squared, so |radius| gives the same picture and keeps radius 0 finite.
    vec2 d = vec2((t.x - uCenter.x) * aspect, (t.y - uCenter.y) * uRatio) / max(abs(uRadius), 1e-6);
    float q = dot(d, d);
    // A hand-written preset may go past the slider; a slope of 0 or less at the centre is pow(0, <= 0).
    float slope = float(VIGNETTE_SLOPE);
    return 1.0 + pow(q, slope * 0.5) * (-2.0 * uIntensity);
}

float border(float s, float offset, float floorValue) {
    s = clamp(s - 0.495, 0.0, 1.0) - offset;
    return pow(1.0 - 200.0 * s, 4.0) + floorValue;
}

float multiplier(vec2 t, float aspect) {
    vec2 u = t - t * t;
    vec2 e = abs(t - 0.5);
    switch (VIGNETTE_TYPE) {
    case 0: return original(t, aspect);
    case 1: return clamp((aspect * aspect * uRatio * u.x + u.y) * 4.0, 0.0, 1.0);
    case 2: return clamp(u.x * u.y * 100.0, 0.0, 1.0);
    case 3: return border(e.x + e.y - 2.0 * e.x * e.y, 0.0, 0.25);
    case 4: return border(e.x + e.y - 2.0 * e.x * e.y, 0.0002, 0.0);
    case 5: return border(e.x * (1.0 - 2.0 * e.y) + e.y, 0.0, 0.25);
    case 6: return clamp(4.0 * (t.x + t.y - t.x * t.x - t.y * t.y), 0.0, 1.0);
    default: return 1.0;
    }
}

void main() {
    vec4 color = texture(uColorTexture, pTexCoords);
    float aspect = uPixelSize.y / uPixelSize.x;
    oFragment = vec4(color.rgb * multiplier(pTexCoords, aspect), color.a);
}
