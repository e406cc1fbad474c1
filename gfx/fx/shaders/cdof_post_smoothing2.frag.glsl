#version 460

vec3 saturate(vec3 v);
float saturate(float v);
vec4 directionalSmoothing(sampler2D source, sampler2D coc, vec2 t, vec2 direction, float smoothing);

in vec2 vTexCoord;
out vec4 oColor;

uniform vec2 uPixelSize;
uniform vec2 uScreenDimension;
uniform sampler2D uCoCTexture;
uniform sampler2D uCombinerTexture;
uniform sampler2D uPostSmoothing1Texture;
uniform sampler2D uNoiseTexture;
uniform float uPostBlurSmoothing = 0.0;

const float noiseSize = 512.0;

// The vertical smoothing, dithered against banding, kept off the pixels in focus.
void main() {
    vec4 f = directionalSmoothing(uPostSmoothing1Texture, uCoCTexture, vTexCoord, vec2(0.0, uPixelSize.y),
                                  uPostBlurSmoothing);
    vec4 combined = texture(uCombinerTexture, vTexCoord);
    // One screen pixel reads one noise texel; the noise repeats across the screen.
    float noise = texture(uNoiseTexture, vTexCoord * uScreenDimension / noiseSize).r;
    f.rgb = saturate(f.rgb + mix(-0.5 / 255.0, 0.5 / 255.0, noise));
    float c = abs(texture(uCoCTexture, vTexCoord).r);
    f.rgb = mix(combined.rgb, f.rgb, saturate(c < length(uPixelSize) ? 0.0 : 4.0 * c));
    oColor = vec4(f.rgb, 1.0);
}
