#version 330 core

in vec2 vTexCoord;
in vec4 vColor;

uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
    // The red channel is the coverage of the colour.
    fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vTexCoord).r);
}
