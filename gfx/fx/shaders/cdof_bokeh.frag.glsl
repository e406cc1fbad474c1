#version 460
// The disc blurs' shared parts: tap weights, highlight boosting, ring points and the anamorphic
// shape of the bokeh.

float saturate(float v);
vec3 saturate(vec3 v);
float luma(vec3 colour);

const float PI = 3.1415926538;
const float TWO_PI = 6.28318530717958;

float sampleWeight(float s, float d) {
    return saturate(s - d + 0.5);
}

vec3 accentuate(vec3 c) {
    return c / (1.5 - clamp(c, 0.0, 1.49));
}

vec3 correctAccentuation(vec3 c) {
    return 1.5 * c / (1.0 + c);
}

// Blends the blurred colour toward its accentuated average, brighter where a tap outshone it.
vec3 highlight(vec3 blurred, float largestLuma, vec3 accentuatedAverage, float gain) {
    vec3 boosted = correctAccentuation(accentuatedAverage) * (1.0 + saturate(largestLuma - luma(blurred)));
    return (1.0 - gain) * blurred + gain * boosted;
}

// Point k of a ring of `points` points; the first lies one step from angle 0.
vec2 ringPoint(int k, int points) {
    float angle = float(k) * TWO_PI / float(points);
    return vec2(cos(angle), sin(angle));
}

float directionAngle(vec2 d) {
    if (abs(d.x) > abs(d.y)) {
        return atan(d.y, d.x);
    }
    // No direction at the exact centre texel of an odd size, where atan has no value.
    if (d.y == 0.0) {
        return 0.0;
    }
    return PI / 2.0 - atan(d.x, d.y);
}

// Scales a ring offset into the anamorphic shape and turns it toward the screen's centre.
mat2 anamorphicShaping(vec2 t, float factor, float spread, float alignment) {
    vec2 v = t - 0.5;
    float q = mix(1.0, factor, mix(length(2.0 * v), 1.0, spread));
    float distanceToCentre = length(v);
    vec2 u = distanceToCentre > 0.0 ? v / distanceToCentre : vec2(0.0);
    float limit = (1.0 - alignment) / 2.0;
    u.y = clamp(u.y, -limit, limit);
    float theta = directionAngle(u) - PI;
    mat2 rotation = mat2(cos(theta), sin(theta), -sin(theta), cos(theta));
    return rotation * mat2(q, 0.0, 0.0, 2.0 - q);
}

// The far and near blurs read their taps at the level of detail worked out for the whole draw.
// Built with TAP_LEVEL_PER_PIXEL, the form that level is measured against, the sampler picks each
// pixel's level from the pixel's own footprint, taken before a neighbour's early return leaves
// the derivatives undefined.
#ifdef TAP_LEVEL_PER_PIXEL
vec2 pixelFootprintX;
vec2 pixelFootprintY;
#endif

void takePixelFootprint(vec2 t) {
#ifdef TAP_LEVEL_PER_PIXEL
    pixelFootprintX = dFdx(t);
    pixelFootprintY = dFdy(t);
#endif
}

vec4 readTap(sampler2D image, vec2 tap, float level) {
#ifdef TAP_LEVEL_PER_PIXEL
    return textureGrad(image, tap, pixelFootprintX, pixelFootprintY);
#else
    return textureLod(image, tap, level);
#endif
}
