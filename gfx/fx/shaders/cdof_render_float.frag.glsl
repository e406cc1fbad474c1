#version 330 core

in vec2 vTexCoord;

out vec4 fragColor;

uniform sampler2D uTexture;
// Only the two-channel view lists it; the one-channel view keeps red.
uniform bool uRenderRChannel = true;

// Near-plane values show red, far-plane values blue, each as bright as its magnitude.
void main() {
    vec2 channels = texture(uTexture, vTexCoord).rg;
    float v = uRenderRChannel ? channels.r : channels.g;
    fragColor = vec4(-clamp(v, -1.0, 0.0), 0.0, clamp(v, 0.0, 1.0), 1.0);
}
