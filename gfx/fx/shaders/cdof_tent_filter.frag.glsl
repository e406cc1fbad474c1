#version 460

in vec2 vTexCoord;
out vec4 oColor;

uniform vec2 uPixelSize;
uniform sampler2D uBokehBlurTexture;

// A 3 x 3 tent filter: weight 4 at the centre, 2 on the sides, 1 at the corners.
void main() {
    vec4 sum = vec4(0.0);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            float weight = float((2 - abs(i)) * (2 - abs(j)));
            sum += texture(uBokehBlurTexture, vTexCoord + vec2(i, j) * uPixelSize) * weight;
        }
    }
    oColor = sum / 16.0;
}
