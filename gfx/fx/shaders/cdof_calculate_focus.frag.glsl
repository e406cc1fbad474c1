#version 460

float linearDepth(sampler2D depthTexture, vec2 coord, bool flippedY, bool reverseZ, float near, float far,
                  float limit);

out float oFocus;

uniform sampler2D uDepthTexture;
uniform bool uDepthReverseFloatZ = false;
uniform bool uDepthFlippedY = false;
uniform float uCamNear = 0.1;
uniform float uCamFar = 100.0;
uniform sampler2D uPrevFocusTex;
uniform vec2 uFocusSampleCoord = vec2(0.5, 0.5);
uniform float uAutoFocusSpeed = 0.25;

void main() {
    float requested = linearDepth(uDepthTexture, uFocusSampleCoord, uDepthFlippedY, uDepthReverseFloatZ, uCamNear,
                                  uCamFar, 10000.0);
    float previous = texelFetch(uPrevFocusTex, ivec2(0, 0), 0).r;
    // A value that is not a number would otherwise hold the focus for good.
    if (isnan(previous) || isinf(previous)) {
        previous = requested;
    }
    oFocus = previous + (requested - previous) * uAutoFocusSpeed;
}
