#version 460

in vec2 vTexCoord;
out vec4 oColor;

uniform sampler2D uColorTexture;
uniform sampler2D uCoCTexture;
uniform sampler2D uNearBokehBlurTexture;
uniform sampler2D uTentFilterTexture;
uniform float uNearPlaneMaxBlur = 1.0;
uniform float uFarPlaneMaxBlur = 2.0;
uniform bool uShowOnlyFarPlaneBlurred = false;

// The far blur over the sharp frame, the near blur over both.
void main() {
    vec4 sharp = texture(uColorTexture, vTexCoord);
    vec4 far = texture(uTentFilterTexture, vTexCoord);
    vec4 near = texture(uNearBokehBlurTexture, vTexCoord);
    float c = texture(uCoCTexture, vTexCoord).r * min(uFarPlaneMaxBlur, 1.0);
    float farBlend = c > 0.1 ? 1.0 : smoothstep(0.0, 1.0, c / 0.1);
    vec4 result = mix(sharp, far, farBlend);
    if (uNearPlaneMaxBlur != 0.0) {
        result.rgb = mix(result.rgb, near.rgb, near.a);
    }
    if (uShowOnlyFarPlaneBlurred) {
        result = far;
    }
    oColor = vec4(result.rgb, 1.0);
}
