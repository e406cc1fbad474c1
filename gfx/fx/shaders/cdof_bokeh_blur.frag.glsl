#version 460

float saturate(float v);
float luma(vec3 colour);
float sampleWeight(float s, float d);
vec3 accentuate(vec3 c);
vec3 highlight(vec3 blurred, float largestLuma, vec3 accentuatedAverage, float gain);
vec2 ringPoint(int k, int points);
mat2 anamorphicShaping(vec2 t, float factor, float spread, float alignment);
float levelAcross(ivec2 texels, ivec2 targetPixels);
void takePixelFootprint(vec2 t);
vec4 readTap(sampler2D image, vec2 tap, float level);

in vec2 vTexCoord;
flat in int vRingCount;
flat in float vFarBlurPixels;

out vec4 oColor;

uniform vec2 uPixelSize;
uniform sampler2D uCoCTexture;
uniform sampler2D uPreBlurTexture;
uniform float uBokehBusyFactor = 0.5;
uniform float uFarPlaneMaxBlur = 2.0;
uniform float uHighlightAnamorphicFactor = 1.0;
uniform float uHighlightAnamorphicSpreadFactor = 0.0;
uniform float uHighlightAnamorphicAlignmentFactor = 0.0;
uniform float uHighlightThresholdFarPlane = 0.0;
uniform float uHighlightGainFarPlane = 0.5;

// The far-plane bokeh disc; near-plane pixels pass through.
void main() {
    vec4 f = texture(uPreBlurTexture, vTexCoord);
    float r = texture(uCoCTexture, vTexCoord).r;
    // The taps read at the pixel's own level of detail: a coarser level would mix the near plane's
    // circle of confusion into in-focus taps. The pass draws at the pre-blurred image's size; a
    // level known before the reads costs a tap less than one the sampler works out from gradients.
    ivec2 target = textureSize(uPreBlurTexture, 0);
    float cocLevel = levelAcross(textureSize(uCoCTexture, 0), target);
    float colourLevel = levelAcross(target, target);
    takePixelFootprint(vTexCoord);
    if (r < 0.0 || vFarBlurPixels <= 0.0) {
        oColor = f;
        return;
    }
    float busyBias = saturate(1.0 - uBokehBusyFactor) - 0.2;
    vec4 sum = vec4(f.rgb * r * busyBias, busyBias);
    vec3 accentuatedSum = accentuate(f.rgb * r * busyBias);
    vec2 radiusStep = uPixelSize * vFarBlurPixels * r / float(vRingCount);
    float distancePerRing = r * uFarPlaneMaxBlur / float(vRingCount);
    float threshold = 1.0 - uHighlightThresholdFarPlane;
    float largestLuma = luma(accentuatedSum) * r * threshold;
    mat2 shaping = anamorphicShaping(vTexCoord, uHighlightAnamorphicFactor, uHighlightAnamorphicSpreadFactor,
                                     uHighlightAnamorphicAlignmentFactor);

    vec2 ringRadius = radiusStep;
    int points = 7;
    for (int i = 0; i < vRingCount; ++i) {
        float ringWeight = mix(float(i) / float(vRingCount), 1.0, busyBias);
        float ringDistance = distancePerRing * float(i);
        for (int k = 1; k <= points; ++k) {
            vec2 tap = vTexCoord + (shaping * ringPoint(k, points)) * ringRadius;
            float s = readTap(uCoCTexture, tap, cocLevel).r;
            vec3 c = readTap(uPreBlurTexture, tap, colourLevel).rgb;
            float w = (s >= 0.0 ? 1.0 : 0.0) * ringWeight * sampleWeight(s * uFarPlaneMaxBlur, ringDistance);
            sum += vec4(c * w, w);
            vec3 accentuated = s >= 0.0 ? accentuate(c) : c;
            accentuatedSum += accentuated * w;
            if (s > 0.0) {
                largestLuma = max(largestLuma, saturate(luma(accentuated) * s * threshold));
            }
        }
        points += 7;
        ringRadius += radiusStep;
    }
    // The busy bias can cancel the ring weights; with nothing to average the pixel keeps its own.
    if (abs(sum.a) < 1e-6) {
        oColor = f;
        return;
    }
    oColor = vec4(highlight(sum.rgb / sum.a, largestLuma, accentuatedSum / sum.a, uHighlightGainFarPlane), f.a);
}
