#version 460

float linearDepth(sampler2D depthTexture, vec2 coord, bool flippedY, bool reverseZ, float near, float far,
                  float limit);

in vec2 vTexCoord;
out float oCoC;

uniform sampler2D uDepthTexture;
uniform bool uDepthReverseFloatZ = false;
uniform bool uDepthFlippedY = false;
uniform float uCamNear = 0.1;
uniform float uCamFar = 100.0;
uniform sampler2D uCurFocusTex;
uniform bool uAutoLensControl = true;
uniform float uFocalLength = 100.0;
uniform float uFNumber = 2.8;
// Offered with the lens values, but the focus comes from the depth under the sample point.
uniform float uFocusDist = 5.0;

const float sensorSize = 0.024;

// Focal length in millimetres and f-number that follow the focus distance.
vec2 automaticLens(float focus) {
    if (focus <= 0.0) {
        return vec2(350.0, 2.8);
    }
    if (focus <= 0.5) {
        return vec2(350.0 - 250.0 * (focus / 0.5), 2.8);
    }
    if (focus <= 1.0) {
        return vec2(100.0, 2.8);
    }
    if (focus <= 10.0) {
        float k = (focus - 1.0) / 9.0;
        return vec2(100.0 - 50.0 * k, 2.8 + 21.2 * k);
    }
    if (focus <= 1000.0) {
        float k = (focus - 10.0) / 990.0;
        return vec2(50.0 - 26.0 * k, 24.0 + 376.0 * k);
    }
    return vec2(24.0, 400.0);
}

void main() {
    float focus = texelFetch(uCurFocusTex, ivec2(0, 0), 0).r;
    vec2 lens = uAutoLensControl ? automaticLens(focus) : vec2(uFocalLength, uFNumber);
    float x = linearDepth(uDepthTexture, vTexCoord, uDepthFlippedY, uDepthReverseFloatZ, uCamNear, uCamFar, 100000.0);
    // Only the magnitude is kept, so the floors can act on magnitudes: an f-number of 0 and a
    // focus of a thousand times the focal length would divide by zero.
    float lensFactor = lens.x * lens.x / max(abs(lens.y), 1e-6);
    float cocInMM = lensFactor / max(abs(focus / 1000.0 - lens.x), 1e-6) * (abs(x - focus) / (x == 0.0 ? 1.0 : x));
    float c = clamp(cocInMM * sensorSize, 0.0, 1.0);
    oCoC = x < focus ? -c : c;
}
