#version 460

float tileMinimum(sampler2D coc, vec2 coord, vec2 step);

in vec2 vTexCoord;
out float oCoC;

uniform vec2 uPixelSize;
uniform sampler2D uCoCTexture;

void main() {
    oCoC = tileMinimum(uCoCTexture, vTexCoord, vec2(0.0, uPixelSize.y));
}
