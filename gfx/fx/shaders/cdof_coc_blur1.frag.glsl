#version 460

float nearCoCBlur(sampler2D source, vec2 coord, vec2 step, float reach, bool nearOnly);

in vec2 vTexCoord;
out float oBlur;

uniform vec2 uPixelSize;
uniform sampler2D uCoCTexture;
uniform float uNearPlaneMaxBlur = 1.0;

void main() {
    oBlur = nearCoCBlur(uCoCTexture, vTexCoord, vec2(uPixelSize.x, 0.0), uNearPlaneMaxBlur, true);
}
