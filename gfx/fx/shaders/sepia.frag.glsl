#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform vec3 uTint = vec3(0.4235, 0.3294, 0.2509);
uniform float uIntensity = 0.0;

vec3 TintPass(vec3 col) {
    vec3 tinted = col * uTint * 2.55;
    return col + (tinted - col) * uIntensity;
}

void main() {
    oFragment = vec4(TintPass(texture(uColorTexture, pTexCoords).rgb), 1.0);
}
