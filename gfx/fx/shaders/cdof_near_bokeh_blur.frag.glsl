#version 460

float saturate(float v);
float luma(vec3 colour);
vec3 accentuate(vec3 c);
vec3 highlight(vec3 blurred, float largestLuma, vec3 accentuatedAverage, float gain);
vec2 ringPoint(int k, int points);
mat2 anamorphicShaping(vec2 t, float factor, float spread, float alignment);
float levelAcross(ivec2 texels, ivec2 targetPixels);
void takePixelFootprint(vec2 t);
vec4 readTap(sampler2D image, vec2 tap, float level);

in vec2 vTexCoord;
flat in int vRingCount;
flat in float vNearBlurPixels;

out vec4 oColor;

uniform vec2 uPixelSize;
uniform sampler2D uCoCBlurTexture;
uniform sampler2D uBokehBlurTexture;
uniform bool uShowNearPlaneAlpha = false;
uniform bool uShowNearPlaneBlurred = false;
uniform float uBokehBusyFactor = 0.5;
uniform float uNearPlaneMaxBlur = 1.0;
uniform float uHighlightAnamorphicFactor = 1.0;
uniform float uHighlightAnamorphicSpreadFactor = 0.0;
uniform float uHighlightAnamorphicAlignmentFactor = 0.0;
uniform float uHighlightThresholdNearPlane = 0.0;
uniform float uHighlightGainNearPlane = 0.0;

// The near-plane bokeh disc over the far-blurred image, with the alpha that lays it over the rest.
void main() {
    vec4 f = texture(uBokehBlurTexture, vTexCoord);
    vec2 coc = texture(uCoCBlurTexture, vTexCoord).rg;
    float blurred = coc.r;
    float unblurred = coc.g;
    // As in the far blur: the taps read at the pixel's own level of detail, known before the reads;
    // the pass draws at the far-blurred image's size.
    ivec2 target = textureSize(uBokehBlurTexture, 0);
    float colourLevel = levelAcross(target, target);
    float cocLevel = levelAcross(textureSize(uCoCBlurTexture, 0), target);
    takePixelFootprint(vTexCoord);
    if (blurred <= 0.0) {
        oColor = vec4(f.rgb, 0.0);
        return;
    }
    int rings = max(vRingCount, 1) + 1;
    float busyBias = saturate(1.0 - uBokehBusyFactor);
    vec4 sum = vec4(f.rgb * blurred * busyBias, busyBias);
    vec3 accentuatedSum = accentuate(f.rgb * blurred * busyBias);
    vec2 radiusStep = uPixelSize * (vNearBlurPixels * blurred / float(rings - 1));
    float threshold = 1.0 - uHighlightThresholdNearPlane;
    float largestLuma = luma(accentuatedSum) * (-unblurred) * threshold;
    float busyBlend = smoothstep(0.0, 1.0, busyBias);
    mat2 shaping = anamorphicShaping(vTexCoord, uHighlightAnamorphicFactor, uHighlightAnamorphicSpreadFactor,
                                     uHighlightAnamorphicAlignmentFactor);

    vec2 ringRadius = radiusStep;
    int points = 7;
    for (int i = 0; i < rings; ++i) {
        float w = mix(float(i) / float(rings), 1.0, busyBlend);
        for (int k = 1; k <= points; ++k) {
            vec2 tap = vTexCoord + (shaping * ringPoint(k, points)) * ringRadius;
            vec3 c = readTap(uBokehBlurTexture, tap, colourLevel).rgb;
            float tapBlurred = readTap(uCoCBlurTexture, tap, cocLevel).r;
            sum += vec4(c * w, w);
            vec3 accentuated = accentuate(c);
            accentuatedSum += accentuated * w;
            largestLuma = max(largestLuma, luma(accentuated) * saturate(tapBlurred) * threshold);
        }
        points += 7;
        ringRadius += radiusStep;
    }

    float k = blurred > 0.1 ? (unblurred <= 0.0 ? 2.0 : 1.0) * blurred : max(blurred, -unblurred);
    float alpha = saturate((min(2.5, uNearPlaneMaxBlur) + 0.4) * k);
    vec4 result = vec4(sum.rgb / sum.a, alpha);
    if (uShowNearPlaneAlpha) {
        result = vec4(alpha, alpha, alpha, 1.0);
    }
    result.rgb = highlight(result.rgb, largestLuma, accentuatedSum / sum.a, uHighlightGainNearPlane);
    if (uShowNearPlaneBlurred) {
        result.a = 1.0;
    }
    oColor = result;
}
