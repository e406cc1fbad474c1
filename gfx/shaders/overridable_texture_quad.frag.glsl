#version 330 core

in vec2 vTexCoord;
in vec4 vColor;

uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
    vec4 texel = texture(uTexture, vTexCoord);
    // A colour replaces the texture's, whose alpha becomes a mask; alpha 0 shows the texture.
    fragColor = vColor.a > 0.0 ? vec4(vColor.rgb, vColor.a * texel.a) : texel;
}
