#version 460

float nearCoCBlur(sampler2D source, vec2 coord, vec2 step, float reach, bool nearOnly);

in vec2 vTexCoord;
out vec2 oBlur;

uniform vec2 uPixelSize;
uniform sampler2D uCoCBlurTexture;
uniform sampler2D uCoCOriTexture;
uniform float uNearPlaneMaxBlur = 1.0;

// Red: the blurred near circle of confusion; green: the unblurred tile value beside it.
void main() {
    float blurred = nearCoCBlur(uCoCBlurTexture, vTexCoord, vec2(0.0, uPixelSize.y), uNearPlaneMaxBlur, false);
    oBlur = vec2(blurred, texture(uCoCOriTexture, vTexCoord).r);
}
