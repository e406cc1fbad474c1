#version 460

in vec2 vTexCoord;
out float oCoC;

uniform vec2 uPixelSize;
uniform sampler2D uCoCTexture;

// The smallest circle of confusion of the tiles of three pixels around the pixel's own.
void main() {
    float smallest = 10.0;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            smallest = min(smallest, texture(uCoCTexture, vTexCoord + vec2(i, j) * 3.0 * uPixelSize).r);
        }
    }
    oCoC = smallest;
}
