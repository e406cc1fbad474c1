#version 460 core

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform sampler2D uDepthTexture;
uniform bool uDepthReverseFloatZ;
uniform bool uDepthFlippedY;
uniform vec2 uPixelSize;
uniform float uCamNear;
uniform float uCamFar;
uniform bool uVisualizeDepth = false;
uniform bool uColorPop = false;
uniform float uColorPopStrength = 1.0;
uniform float uFocusDist = 5.0;
uniform float uNearBlurDist = 1.0;
uniform float uFarBlurDist = 20.0;
uniform float uBlurClamp = 1.0;

// Mipmap level of the low-resolution taps: 16 x 16 pixels.
const float kLowResBias = 4.0;
const float kLowResScale = 16.0;
const float kMaxRadius = 5.0;
const float kLowResRadiusFactor = 0.4;
// A near or far distance at the focus distance would divide by zero.
const float kMinBlurRange = 1e-6;
const float kMinWeightSum = 1e-6;

const vec2 kPoisson[8] = vec2[](vec2(0.0, 0.0), vec2(0.527837, -0.085868), vec2(-0.040088, 0.536087),
                                vec2(-0.670445, -0.179949), vec2(-0.419418, -0.616039), vec2(0.440453, -0.639399),
                                vec2(-0.757088, 0.349334), vec2(0.574619, 0.685879));

float distanceAt(float depth) {
    if (uDepthReverseFloatZ) {
        return uCamNear / depth;
    }
    return 2.0 * uCamNear * uCamFar / (uCamFar + uCamNear - (2.0 * depth - 1.0) * (uCamFar - uCamNear));
}

// 0.5 at the focus, 0 at full near blur, 1 at full far blur. An infinite distance (the sky with
// reverse Z), far distance (the hyperfocal limit) or focus (sampled on the sky) would make
// inf / inf = NaN, and clamp(NaN) is undefined: infinity is fully far, or in focus when the focus
// is there too, and with the focus at infinity every nearer distance is at the near limit.
float depthBlur(float distance) {
    float blur;
    if (isinf(distance)) {
        blur = isinf(uFocusDist) ? 0.0 : uBlurClamp;
    } else if (isinf(uFocusDist)) {
        blur = -uBlurClamp;
    } else if (distance < uFocusDist) {
        blur = clamp((distance - uFocusDist) / max(uFocusDist - uNearBlurDist, kMinBlurRange), -uBlurClamp, 0.0);
    } else {
        blur = clamp((distance - uFocusDist) / max(uFarBlurDist - uFocusDist, kMinBlurRange), 0.0, uBlurClamp);
    }
    return blur * 0.5 + 0.5;
}

float depthBlurAt(vec2 coord, float bias) {
    vec2 depthCoord = uDepthFlippedY ? vec2(coord.x, 1.0 - coord.y) : coord;
    return depthBlur(distanceAt(texture(uDepthTexture, depthCoord, bias).r));
}

// A 3 x 3 Gaussian over the low-resolution mipmap level.
vec3 lowResColor(vec2 coord, vec2 offset) {
    vec3 sum = vec3(0.0);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            float weight = (i == 0 && j == 0) ? 0.195346 : ((i == 0 || j == 0) ? 0.123317 : 0.077847);
            sum += texture(uColorTexture, coord + vec2(i * offset.x, j * offset.y), kLowResBias).rgb * weight;
        }
    }
    return sum;
}

vec3 blurred(vec2 coord, float centreBlur) {
    float radius = abs(centreBlur * 2.0 * kMaxRadius - kMaxRadius);
    float lowResRadius = kLowResRadiusFactor * radius;
    vec2 lowResPixelSize = uPixelSize * kLowResScale;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec2 highCoord = coord + uPixelSize * kPoisson[i] * radius;
        vec4 high = vec4(texture(uColorTexture, highCoord).rgb, depthBlurAt(highCoord, 0.0));
        vec2 lowCoord = coord + lowResPixelSize * kPoisson[i] * lowResRadius;
        vec4 low = vec4(lowResColor(lowCoord, lowResPixelSize), depthBlurAt(lowCoord, kLowResBias));
        vec4 tap = mix(high, low, abs(2.0 * high.a - 1.0));
        // A tap nearer the focus than the centre must not bleed into it.
        float weight = tap.a >= centreBlur ? 1.0 : abs(2.0 * tap.a - 1.0);
        sum += vec4(tap.rgb * weight, weight);
    }
    // Every tap may weigh nothing when all lie nearer the focus than the centre.
    return sum.rgb / max(sum.a, kMinWeightSum);
}

vec3 colorPopped(vec3 color, float centreBlur) {
    float factor = clamp(abs(centreBlur) * uColorPopStrength, 0.0, 1.0);
    float grey = dot(color, vec3(0.21, 0.71, 0.07));
    return color * (1.0 - factor) + grey * factor;
}

void main() {
    float centreBlur = depthBlurAt(pTexCoords, 0.0);
    if (uVisualizeDepth) {
        float signedBlur = (centreBlur - 0.5) * 2.0;
        oFragment = vec4(-clamp(signedBlur, -1.0, 0.0), 0.0, clamp(signedBlur, 0.0, 1.0), 1.0);
        return;
    }
    vec3 color = blurred(pTexCoords, centreBlur);
    if (uColorPop) {
        color = colorPopped(color, centreBlur);
    }
    oFragment = vec4(color, 1.0);
}
