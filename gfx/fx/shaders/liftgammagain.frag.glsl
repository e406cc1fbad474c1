#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform vec3 uRGB_Lift = vec3(1.0);
uniform vec3 uRGB_Gamma = vec3(1.0);
uniform vec3 uRGB_Gain = vec3(1.0);

void main() {
    vec3 color = texture(uColorTexture, pTexCoords).rgb;
    color = clamp(color * (1.5 - 0.5 * uRGB_Lift) + 0.5 * uRGB_Lift - 0.5, 0.0, 1.0);
    color *= uRGB_Gain;
    // Gamma 0 is the slider's end: a tiny floor keeps the exponent finite.
    color = pow(abs(color), 1.0 / max(uRGB_Gamma, vec3(1e-6)));
    oFragment = vec4(clamp(color, 0.0, 1.0), 1.0);
}
