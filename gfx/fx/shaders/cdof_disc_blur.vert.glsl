#version 460

layout(location = 0) in vec2 aPosition;

uniform float uNDCNearClip;
uniform vec2 uPixelSize;
uniform float uBlurQuality = 5.0;
uniform float uFarPlaneMaxBlur = 2.0;
uniform float uNearPlaneMaxBlur = 1.0;

out vec2 vTexCoord;
flat out int vRingCount;
flat out float vFarBlurPixels;
flat out float vNearBlurPixels;

void main() {
    vTexCoord = aPosition / 2.0 + 0.5;
    // Held to the slider's range, so that no preset can make the ring loops run away.
    vRingCount = clamp(int(round(uBlurQuality)), 2, 12);
    float pixelLength = length(uPixelSize);
    vFarBlurPixels = (uFarPlaneMaxBlur / 100.0) / pixelLength;
    vNearBlurPixels = (uNearPlaneMaxBlur / 100.0) / pixelLength;
    gl_Position = vec4(aPosition.x, aPosition.y, uNDCNearClip, 1.0);
}
