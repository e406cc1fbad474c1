#version 460

vec4 directionalSmoothing(sampler2D source, sampler2D coc, vec2 t, vec2 direction, float smoothing);

in vec2 vTexCoord;
out vec4 oColor;

uniform vec2 uPixelSize;
uniform sampler2D uCoCTexture;
uniform sampler2D uCombinerTexture;
uniform float uPostBlurSmoothing = 0.0;

void main() {
    oColor = directionalSmoothing(uCombinerTexture, uCoCTexture, vTexCoord, vec2(uPixelSize.x, 0.0),
                                  uPostBlurSmoothing);
}
